#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// A forward-only archive output: each block is handed to onWrite, which answers whether it took it. A refused
// block does not count, and after the first refusal every later block is refused too.
class ZipSeqOutputStream
{
public:
    std::function<bool(const QByteArray &)> onWrite;
    std::function<void()> onClose;

    bool Write(const QByteArray &bytes);
    void Close();
    // The bytes handed on successfully so far.
    int64_t SeqStreamLength() const { return m_length; }
    bool HadError() const { return m_error; }

private:
    int64_t m_length = 0;
    bool m_error = false;
    bool m_closed = false;
};
