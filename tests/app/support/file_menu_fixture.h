// Stand-ins for the main window's File-menu items that the settings and
// auto-save helpers fill: all hidden at first, bound while the fixture
// lives.
#ifndef DOMORA2_TESTS_FILE_MENU_FIXTURE_H
#define DOMORA2_TESTS_FILE_MENU_FIXTURE_H

#include <QAction>
#include <memory>
#include <vector>

#include "core/set_settings.h"

class FileMenuFixture {
public:
    FileMenuFixture();
    ~FileMenuFixture();
    FileMenuFixture(const FileMenuFixture&) = delete;
    FileMenuFixture& operator=(const FileMenuFixture&) = delete;

    SetFileMenuItems items;

private:
    std::vector<std::unique_ptr<QAction>> actions_;
};

#endif
