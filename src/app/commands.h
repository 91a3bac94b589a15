#pragma once

#include "pagekit/page.h"

#include <QList>
#include <optional>

namespace dv {

// One row of the main window's action list.
struct CommandEntry
{
    const char* name;     // the action's objectName
    const char* category; // Main, DokTree, Dataset
    const char* caption;
    const char* hint;              // "" for none
    int image;                     // index into ImagelistAction, -1 for none
    const char* key;               // "" for none
    std::optional<Command> shared; // the shared command it runs, for DokTree and Dataset
};

const QList<CommandEntry>& commandTable();
const CommandEntry& commandEntry(Command c);

// The items of a tree's popup menu: a caption of its own and the command it runs; a null caption is a
// separator.
struct PopupItem
{
    const char* caption;
    Command command;
};

struct PopupEntry
{
    const char* name;
    QList<PopupItem> items;
};

const QList<PopupEntry>& popupTable();

// The main window's hidden labels: the texts the code shows, by label name.
struct HiddenText
{
    const char* name;
    const char* text;
};

const QList<HiddenText>& hiddenTexts();

} // namespace dv
