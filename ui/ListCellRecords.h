#pragma once

#include <QStringList>
#include <QVariant>

#include <memory>

// A push button drawn in the cells of a list's button column. An empty Caption is asked per row
// through the list's GetButtonCaption event.
class cListButton
{
public:
    QString Caption;
    QVariant Tag;
    bool Beveled = false;
};

// The texts an option popup offers in a list column, in menu order. Made from an array it keeps that
// very array, so later changes by its maker show in the menu.
class MegaListOptions
{
public:
    MegaListOptions() : Options(std::make_shared<QStringList>()) {}
    explicit MegaListOptions(std::shared_ptr<QStringList> options)
        : Options(options ? std::move(options) : std::make_shared<QStringList>())
    {
    }

    std::shared_ptr<QStringList> Options;
};
