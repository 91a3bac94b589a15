/*
 * Holds the fixed tables from which the main window builds its actions, popup menus and hidden
 * texts. Each table is created on the first call and then handed out by reference, so references
 * to its rows stay valid while the program runs. Rows refer to each other by name or by shared
 * command: a popup item carries a command, and the action for it comes from the command table's
 * row with the same value.
 */
#include "app/commands.h"

namespace dv {

const QList<CommandEntry>& commandTable()
{
    // Rows of the Main category leave the last field empty; the main window connects those by name
    // to methods of its own. A name changed here must also change in the menu, toolbar and
    // connection code that looks it up.
    static const QList<CommandEntry> table = {
        {"Documents", "Main", "Documents", "Documents", 26, "F2", {}},
        {"Templates", "Main", "Templates", "Templates", 27, "F3", {}},
        {"DB", "Main", "&Database", "DateBase", 25, "F4", {}},
        {"Utils", "Main", "Utilis", "", 36, "F5", {}},
        {"BackupCmd", "Main", "Back up archive...", "Back up archive", -1, "", {}},
        {"Quit", "Main", "Exit", "Exit", 28, "F11", {}},
        {"About", "Main", "About", "About", -1, "F12", {}},
        {"HelpCmd", "Main", "Help", "", 29, "F1", {}},
        {"DokOpenCmd", "DokTree", "&Open", "Open", 16, "Ctrl+Alt+O", Command::Open},
        {"DokNewCmd", "DokTree", "&New", "New", 14, "Ctrl+Alt+N", Command::New},
        {"DokCloseCmd", "DokTree", "&Close", "Close", 15, "Ctrl+Alt+C", Command::Close},
        {"DokDelCmd", "DokTree", "&Delete", "Delete", 17, "Ctrl+Alt+D", Command::Delete},
        {"DokAktualCmd", "DokTree", "&Refresh", "Refresh info", 12, "Ctrl+Alt+A", Command::Refresh},
        {"DokSaveCmd", "DokTree", "&Save", "Save", 18, "Ctrl+Alt+S", Command::Save},
        {"DokNeuGroupCmd", "DokTree", "New &folder", "New group", 21, "Ctrl+Alt+F", Command::NewFolder},
        {"DokCancelCmd", "DokTree", "Cancel", "Cancel", 13, "Ctrl+Alt+L", Command::Cancel},
        {"DataSetFirst", "Dataset", "&First", "Move to first position", 6, "", Command::First},
        {"DataSetPrior", "Dataset", "&Prior", "Move to previous position", 11, "", Command::Prior},
        {"DataSetNext", "Dataset", "&Next", "Move to next position", 9, "", Command::Next},
        {"DataSetLast", "Dataset", "&Last", "Move to last position", 8, "", Command::Last},
    };
    return table;
}

// Searches for the row that runs the command; rows without a shared command never match. The
// command must have a row, since running past the loop is undefined behaviour. A new Command value
// therefore needs its row first.
const CommandEntry& commandEntry(Command c)
{
    for (const CommandEntry& entry : commandTable()) {
        if (entry.shared == c)
            return entry;
    }
    Q_UNREACHABLE();
}

const QList<PopupEntry>& popupTable()
{
    // In a separator the null caption decides and Command::Open is only a filler. One command can
    // read differently in each menu: NewFolder is "New &folder" for clients and "New &table" in
    // MenuDBTree.
    static const QList<PopupEntry> table = {
        {"MenuClientTree",
         {{"&Open documents", Command::Open},
          {nullptr, Command::Open},
          {"New &folder", Command::NewFolder},
          {"&New client", Command::New},
          {"&Delete", Command::Delete}}},
        {"MenuDokumentTree",
         {{"&Open document", Command::Open},
          {"&Close document", Command::Close},
          {nullptr, Command::Open},
          {"&New document", Command::New},
          {"&Delete document", Command::Delete},
          {"&Refresh bookmarks", Command::Refresh}}},
        {"MenuTemplateTree",
         {{"&Open", Command::Open},
          {nullptr, Command::Open},
          {"New &folder", Command::NewFolder},
          {"&New template", Command::New},
          {"&Delete", Command::Delete}}},
        {"MenuDBTree",
         {{"New &table", Command::NewFolder}, {"&New field", Command::New}, {"&Delete", Command::Delete}}},
    };
    return table;
}

const QList<HiddenText>& hiddenTexts()
{
    // TMainWindow::text() finds these by name and throws for a name that has no row.
    static const QList<HiddenText> table = {
        {"MessageSave", "Save changes?"},
        {"MessageDelete", "Do you really want to delete?"},
        {"MessageFound", "Name not found."},
        {"NewFolderName", "Folder"},
        {"NewTemplateName", "Document"},
        {"NameYes", "Yes"},
        {"NameNo", "No"},
        {"NameNone", "None"},
        {"NameClients", "\\"},
        {"NameClient", "Client"},
        {"TemplatesName", "Templates"},
        {"Selectprofile", "Select profile"},
        {"ProfileAll", "All"},
        {"ProfileCaption", "Profile"},
        {"NameTables", "Tables"},
        {"NameQueries", "Queries"},
        {"NameLinks", "Links"},
        {"NameQuery", "Query"},
        {"NameLink", "Link"},
        {"Fields", "Fields"},
    };
    return table;
}

} // namespace dv
