#pragma once

#include <functional>

namespace platform {

// Raises an owner's event: an unset handler answers False, "" or nothing.
template<typename R, typename... Params, typename... Args>
R fire(const std::function<R(Params...)> &handler, Args &&...args)
{
    if (handler)
        return handler(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace platform
