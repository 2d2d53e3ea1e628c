// The main menu of a form: submenus, items with shortcuts, a check mark and separators.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace platform {

class TForm;

class TMenuItem {
public:
    bool checked() const;
    void setChecked(bool checked);  // the check mark never changes by itself on a click
    void onClick(std::function<void()> handler);  // bound through Application::dispatch

private:
    explicit TMenuItem(QAction* action) : m_action(action) {}
    QAction* m_action;  // owned by its menu
    friend class TMainMenu;
};

class TMainMenu {
public:
    explicit TMainMenu(TForm& form);
    ~TMainMenu();
    // A submenu on the menu bar; the caption's & marks the accelerator.
    TMenuItem& addSubmenu(const QString& name, const QString& caption);
    // Shortcuts work in every window of the application.
    TMenuItem& addItem(TMenuItem& submenu, const QString& name, const QString& caption,
                       const QKeySequence& shortcut = {}, bool checked = false);
    void addSeparator(TMenuItem& submenu, const QString& name);

private:
    TForm& m_form;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
};

}  // namespace platform
