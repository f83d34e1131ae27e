/*
 * Fills `items` with hidden actions and binds them; the destructor binds an empty set in its body,
 * before the members that own the actions are destroyed.
 */
#include "support/file_menu_fixture.h"

FileMenuFixture::FileMenuFixture() {
    auto make = [this] {
        actions_.push_back(std::make_unique<QAction>());
        actions_.back()->setVisible(false);
        return actions_.back().get();
    };
    for (auto& a : items.OpenFileName) a = make();
    for (auto& a : items.AutoSaveFile) a = make();
    items.separatorSFile = make();
    items.separatorAFile = make();
    Set_BindFileMenus(items);
}

FileMenuFixture::~FileMenuFixture() { Set_BindFileMenus({}); }
