// The main menu as a Win32 menu bar: & accelerators, check marks, shortcut texts;
// the shortcuts themselves are routed by the application (they work in every form).
#include "platform/menu.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/win32/backend.h"

namespace platform {

namespace detail {

// Builds a window's menu bar and finds the item behind a command id or a shortcut key. Items added
// through TMainMenu each get a MenuItemImpl, which enters itself in one list shared by the menus
// of all forms. menuItemById and menuItemForKey search that list, and clickMenuItem passes the
// found item's handler to the application's dispatch. Submenus are in the list too, but with id 0,
// which both searches skip.
class MenuItemImpl {
public:
    MenuItemImpl(HMENU inMenu, HMENU ownMenu, UINT command, Key shortcut, HWND formWindow)
        : menu(inMenu), popup(ownMenu), id(command), key(shortcut), form(formWindow)
    {
        // Appending keeps the list in order of creation, which menuItemForKey relies on.
        items().push_back(this);
    }
    ~MenuItemImpl() { items().erase(std::remove(items().begin(), items().end(), this), items().end()); }
    MenuItemImpl(const MenuItemImpl&) = delete;
    MenuItemImpl& operator=(const MenuItemImpl&) = delete;

    static std::vector<MenuItemImpl*>& items()
    {
        static std::vector<MenuItemImpl*> all;
        return all;
    }

    HMENU menu;   // the menu the item is in
    HMENU popup;  // a submenu's own menu; null for an item
    UINT id;      // the command; 0 for a submenu
    Key key;
    HWND form;
    // Kept here because a submenu has no command id by which the system's check mark could be
    // reached.
    bool submenuChecked = false;
    std::function<void()> handler;
};

class MenuImpl {
public:
    explicit MenuImpl(FormImpl& owner) : form(owner), bar(CreateMenu())
    {
        // SetMenu needs an existing window, and the bar takes its height from the client area, so
        // the fitting comes last.
        form.makeWindow();
        SetMenu(form.window(), bar);
        form.fitClientArea();
    }
    ~MenuImpl()
    {
        // The window may already be gone or carry another bar; only this bar is detached, so the
        // window never keeps a destroyed handle.
        if (IsWindow(form.window()) && GetMenu(form.window()) == bar) {
            SetMenu(form.window(), nullptr);
            form.fitClientArea();
        }
        DestroyMenu(bar);
    }
    MenuImpl(const MenuImpl&) = delete;
    MenuImpl& operator=(const MenuImpl&) = delete;

    FormImpl& form;
    HMENU bar;
};

MenuItemImpl* menuItemById(UINT id)
{
    for (MenuItemImpl* item : MenuItemImpl::items())
        if (item->id == id && id != 0)
            return item;
    return nullptr;
}

// The latest menu that binds the key wins.
MenuItemImpl* menuItemForKey(Key key)
{
    // Walked from the newest item back: if two menus bind F3, the later one answers until it is
    // destroyed, then the earlier one again.
    const auto& items = MenuItemImpl::items();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->key == key && (*it)->id != 0)
            return *it;
    return nullptr;
}

void clickMenuItem(MenuItemImpl& item)
{
    if (item.handler)
        Application::instance().dispatch(item.handler);
}

HWND menuItemForm(const MenuItemImpl& item)
{
    return item.form;
}

UINT menuItemId(const MenuItemImpl& item)
{
    return item.id;
}

namespace {

UINT nextCommandId()
{
    // Shared by all menus and never reset, so an id (100, 101, ...) names one item across every
    // form.
    static UINT next = 100;
    return next++;
}

std::wstring shortcutText(Key key)
{
    switch (key) {
    case Key::F1:
        return L"F1";
    case Key::F2:
        return L"F2";
    case Key::F3:
        return L"F3";
    case Key::F10:
        return L"F10";
    case Key::None:
        break;
    }
    return {};
}

}  // namespace

}  // namespace detail

TMenuItem::TMenuItem(std::unique_ptr<detail::MenuItemImpl> impl) : m_impl(std::move(impl)) {}

TMenuItem::~TMenuItem() = default;

bool TMenuItem::checked() const
{
    if (m_impl->popup != nullptr)
        return m_impl->submenuChecked;
    return (GetMenuState(m_impl->menu, m_impl->id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void TMenuItem::setChecked(bool checked)
{
    if (m_impl->popup != nullptr) {
        m_impl->submenuChecked = checked;
        return;
    }
    CheckMenuItem(m_impl->menu, m_impl->id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// The system leaves the check mark alone on a click: the handler sets it.
void TMenuItem::onClick(std::function<void()> handler)
{
    m_impl->handler = std::move(handler);
}

TMainMenu::TMainMenu(TForm& form) : m_impl(std::make_unique<detail::MenuImpl>(form.formImpl())) {}

TMainMenu::~TMainMenu()
{
    m_items.clear();  // before the menu they are in
}

TMenuItem& TMainMenu::addSubmenu(const std::string& /*name*/, const std::string& caption)
{
    HMENU popup = CreatePopupMenu();
    // Once appended, the popup belongs to the bar, and DestroyMenu on the bar destroys it as well.
    AppendMenuW(m_impl->bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), detail::widen(caption).c_str());
    DrawMenuBar(m_impl->form.window());
    // A new caption can make the bar appear or wrap to another row, which would shrink the client
    // area.
    m_impl->form.fitClientArea();
    m_items.push_back(std::make_unique<TMenuItem>(
        std::make_unique<detail::MenuItemImpl>(m_impl->bar, popup, 0, Key::None, m_impl->form.window())));
    return *m_items.back();
}

TMenuItem& TMainMenu::addItem(TMenuItem& submenu, const std::string& /*name*/, const std::string& caption,
                              Key shortcut, bool checked)
{
    // The submenu must come from addSubmenu; a plain item's popup is null.
    HMENU popup = submenu.impl().popup;
    const UINT id = detail::nextCommandId();
    std::wstring text = detail::widen(caption);
    // The tab sets the shortcut in a column of its own: "&Sound" with F3 becomes "&Sound\tF3".
    if (shortcut != Key::None)
        text += L"\t" + detail::shortcutText(shortcut);
    AppendMenuW(popup, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), id, text.c_str());
    m_items.push_back(std::make_unique<TMenuItem>(
        std::make_unique<detail::MenuItemImpl>(popup, nullptr, id, shortcut, m_impl->form.window())));
    return *m_items.back();
}

void TMainMenu::addSeparator(TMenuItem& submenu, const std::string& /*name*/)
{
    AppendMenuW(submenu.impl().popup, MF_SEPARATOR, 0, nullptr);
}

}  // namespace platform
