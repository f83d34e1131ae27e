// The main window's menus, tool buttons and status-bar panels as data: the
// window is built from these tables and the tests read them too.
#ifndef DOMORA2_CORE_MAIN_WINDOW_TABLES_H
#define DOMORA2_CORE_MAIN_WINDOW_TABLES_H

#include <QString>

#include <vector>

enum MenuFlag : unsigned {
    kMenuHidden = 1,     // starts invisible
    kMenuChecked = 2,    // starts with a check mark
    kMenuSeparator = 4,
};

// One entry of the menu tree, in order; an entry followed by entries one
// level deeper is a menu of its own. Elements of menu arrays carry their
// index (-1 for plain items); their control name is "Name_index".
struct MenuEntry {
    int depth = 0;        // 0 the menu bar's menus
    QString name;         // control name without the index
    int index = -1;
    QString caption;
    QString shortcut;     // portable key text ("Ctrl+N", "Del", "F2"), empty for none
    unsigned flags = 0;
};

const std::vector<MenuEntry>& MainMenuTable();

// Two-state buttons keep a pressed state (mirroring a check mark); command
// buttons spring back.
enum class ToolKind { TwoState, Command };

struct ToolButtonEntry {
    QString bar;          // "MainToolBar" or "ModelingToolBar"
    QString name;         // control name without the index
    int index = -1;
    ToolKind kind = ToolKind::TwoState;
    QString tip;
    QString command;      // the menu command the button runs
    int commandIndex = -1;
    bool hidden = false;
};

const std::vector<ToolButtonEntry>& ToolButtonTable();

// Status-bar panels by key, left to right.
struct StatusPanelEntry {
    QString key;
    bool picture = false;  // has a picture beside its text
    bool stretch = false;  // takes the free width
};

const std::vector<StatusPanelEntry>& StatusPanelTable();

// The control name of a table entry.
QString ControlName(const QString& name, int index);

#endif
