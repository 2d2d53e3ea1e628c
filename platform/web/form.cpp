// A form as a window in the page: a caption bar, an optional menu bar and the client area.
#include "platform/form.h"

#include <emscripten.h>

#include <utility>

#include "platform/application.h"
#include "platform/menu.h"
#include "platform/web/web.h"

// Windows and their menus are made in the page and driven by element number, with closing and menu
// clicks coming back as handler numbers. A form registers its close handler before the window is
// made, because the page is given the number with it. The first show() runs any postponed building
// of controls, and onShow is raised through the application's dispatch when the page reports that
// a hidden window appeared. A menu owns its items, and a submenu must be added before the items
// that name it as parent.
EM_JS(void, sdv_js_form, (int element, const char* name, const char* caption, int width, int height, bool dialog,
                          int color, int closeHandler),
      { SDV.form(element, UTF8ToString(name), UTF8ToString(caption), width, height, dialog, color, closeHandler); });
EM_JS(void, sdv_js_remove_form, (int element), { SDV.removeForm(element); });
EM_JS(bool, sdv_js_show_form, (int element), { return SDV.showForm(element); });
EM_JS(void, sdv_js_hide_form, (int element), { SDV.hideForm(element); });
EM_JS(void, sdv_js_close_form, (int element, bool main), { SDV.closeForm(element, main); });
EM_JS(bool, sdv_js_form_visible, (int element), { return SDV.formVisible(element); });
EM_JS(void, sdv_js_set_default_button, (int form, int button), { SDV.setDefaultButton(form, button); });
EM_JS(void, sdv_js_set_form_font, (int element, const char* face, int height, bool bold, bool italic, int color),
      { SDV.setFont(element, UTF8ToString(face), height, bold, italic, color); });
EM_JS(void, sdv_js_menu, (int element, int form), { SDV.menu(element, form); });
EM_JS(void, sdv_js_menu_item, (int element, int parent, const char* name, const char* caption, int key, bool checked,
                               int handler),
      { SDV.menuItem(element, parent, UTF8ToString(name), UTF8ToString(caption), key, checked, handler); });
EM_JS(void, sdv_js_menu_checked, (int element, bool checked), { SDV.menuChecked(element, checked); });

namespace platform {

namespace {

// Gives 0xRRGGBB: red 0, green 128, blue 255 give 0x0080FF.
int colorValue(Color color)
{
    return (color.red << 16) | (color.green << 8) | color.blue;
}

}  // namespace

TForm::TForm(const FormSpec& spec) : m_impl(std::make_unique<detail::FormImpl>())
{
    // The caption bar's close button closes the window as close() does; a dialog has none.
    m_impl->closeHandler = detail::addHandler([this] { close(); });
    sdv_js_form(m_impl->element, spec.name.c_str(), spec.caption.c_str(), spec.clientWidth, spec.clientHeight,
                spec.border == BorderStyle::Dialog, colorValue(spec.color), m_impl->closeHandler);
    sdv_js_set_form_font(m_impl->element, spec.font.face.c_str(), spec.font.height, spec.font.bold, spec.font.italic,
                         colorValue(spec.font.color));
}

TForm::~TForm()
{
    // The window goes before its close handler's number is freed. That handler holds a pointer to
    // this form, so it must not stay in the table after it.
    sdv_js_remove_form(m_impl->element);
    detail::removeHandler(m_impl->closeHandler);
}

detail::ContainerImpl& TForm::containerImpl() const
{
    return *m_impl;
}

void TForm::show()
{
    // The function is taken out before it runs, so it runs once even if it calls show() itself.
    // The controls exist before the window appears and before onShow can use them.
    if (std::function<void()> build = std::exchange(m_impl->buildControls, nullptr))
        build();
    // Raised only when it was hidden: a shown window only comes to the front.
    if (sdv_js_show_form(m_impl->element) && m_impl->onShow)
        Application::instance().dispatch(m_impl->onShow);
}

void TForm::hide()
{
    sdv_js_hide_form(m_impl->element);
}

void TForm::close()
{
    // The page is also told whether this is the application's main form.
    sdv_js_close_form(m_impl->element, Application::instance().mainForm() == this);
}

bool TForm::visible() const
{
    return sdv_js_form_visible(m_impl->element);
}

void TForm::onShow(std::function<void()> handler)
{
    // There is one handler: a later call replaces it, and an empty function turns it off, as
    // show() tests for that.
    m_impl->onShow = std::move(handler);
}

void TForm::setDefaultButton(TButton* button)
{
    // Null clears the default button: element numbers start at 1, so 0 names no button.
    sdv_js_set_default_button(m_impl->element, button ? button->impl().element : 0);
}

void TForm::buildControlsOnFirstShow(std::function<void()> build)
{
    // Kept until the next show(), even if the form has been shown before; a second call before
    // then replaces the first function.
    m_impl->buildControls = std::move(build);
}

// --- TMainMenu, TMenuItem -----------------------------------------------------

TMenuItem::TMenuItem(std::unique_ptr<detail::MenuItemImpl> impl) : m_impl(std::move(impl)) {}

TMenuItem::~TMenuItem()
{
    detail::removeHandler(m_impl->handler);
}

bool TMenuItem::checked() const
{
    return m_impl->checked;
}

void TMenuItem::setChecked(bool checked)
{
    // checked() answers from this copy, so it and the page are changed together.
    m_impl->checked = checked;
    sdv_js_menu_checked(m_impl->element, checked);
}

void TMenuItem::onClick(std::function<void()> handler)
{
    // The page got the number when the item was added, so only the function behind it changes.
    detail::setHandler(m_impl->handler, std::move(handler));
}

TMainMenu::TMainMenu(TForm& form) : m_impl(std::make_unique<detail::MenuImpl>())
{
    m_impl->element = detail::newElement();
    sdv_js_menu(m_impl->element, form.formImpl().element);
}

TMainMenu::~TMainMenu() = default;

namespace {

std::unique_ptr<detail::MenuItemImpl> newItem(bool checked)
{
    auto item = std::make_unique<detail::MenuItemImpl>();
    item->element = detail::newElement();
    // The item takes a handler that does nothing at once, so there is a number to give the page
    // before onClick() is called.
    item->handler = detail::addHandler([] {});
    item->checked = checked;
    return item;
}

// Keys without a code give 0, no shortcut. The same argument carries -1 for a submenu and -2 for a
// separator, so codes must not be negative.
int keyCode(Key key)
{
    switch (key) {
    case Key::F1: return 1;
    case Key::F2: return 2;
    case Key::F3: return 3;
    case Key::F10: return 10;
    case Key::None: break;
    }
    return 0;
}

}  // namespace

TMenuItem& TMainMenu::addSubmenu(const std::string& name, const std::string& caption)
{
    // Each item is allocated on its own, so references returned earlier stay valid when m_items
    // grows.
    m_items.push_back(std::make_unique<TMenuItem>(newItem(false)));
    detail::MenuItemImpl& item = m_items.back()->impl();
    // The page gets -1 for the handler, not the number newItem() took.
    sdv_js_menu_item(item.element, m_impl->element, name.c_str(), caption.c_str(), -1, false, -1);
    return *m_items.back();
}

TMenuItem& TMainMenu::addItem(TMenuItem& submenu, const std::string& name, const std::string& caption, Key shortcut,
                              bool checked)
{
    // The menu owns the item; the submenu only lends its element number as the parent.
    m_items.push_back(std::make_unique<TMenuItem>(newItem(checked)));
    detail::MenuItemImpl& item = m_items.back()->impl();
    sdv_js_menu_item(item.element, submenu.impl().element, name.c_str(), caption.c_str(), keyCode(shortcut), checked,
                      item.handler);
    return *m_items.back();
}

void TMainMenu::addSeparator(TMenuItem& submenu, const std::string& name)
{
    // No TMenuItem is kept for a separator, so it cannot be changed later through this class.
    sdv_js_menu_item(detail::newElement(), submenu.impl().element, name.c_str(), "-", -2, false, -1);
}

}  // namespace platform
