// The controls as elements of the page: the script makes and draws them, this side keeps
// what the game reads back.
#include "platform/controls.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include "platform/application.h"
#include "platform/bmp_reader.h"
#include "platform/file_lookup.h"
#include "platform/web/web.h"

// Each control acts on the page through calls to the script's SDV object, which knows it by an
// element number. A ControlImpl takes that number and makes the element when it is constructed,
// and removes the element again when it is destroyed. Captions and pictures are also kept on this
// side and read back from here, while visibility, the enabled state, the chosen radio item and the
// memo's text are asked of the page. Events come back as a handler number: fire() finds the
// function in g_handlers and passes it to the application's dispatch.
EM_JS(void, sdv_js_control, (int element, int parent, const char* kind, const char* name, int left, int top,
                             int width, int height, const char* text),
      { SDV.control(element, parent, UTF8ToString(kind), UTF8ToString(name), left, top, width, height,
                    UTF8ToString(text)); });
EM_JS(void, sdv_js_remove, (int element), { SDV.remove(element); });
EM_JS(void, sdv_js_set_visible, (int element, bool visible), { SDV.setVisible(element, visible); });
EM_JS(bool, sdv_js_visible, (int element), { return SDV.visible(element); });
EM_JS(void, sdv_js_set_enabled, (int element, bool enabled), { SDV.setEnabled(element, enabled); });
EM_JS(bool, sdv_js_enabled, (int element), { return SDV.enabled(element); });
EM_JS(void, sdv_js_set_font, (int element, const char* face, int height, bool bold, bool italic, int color),
      { SDV.setFont(element, UTF8ToString(face), height, bold, italic, color); });
EM_JS(void, sdv_js_set_tab_order, (int element, int order), { SDV.setTabOrder(element, order); });
EM_JS(void, sdv_js_set_caption, (int element, const char* text), { SDV.setCaption(element, UTF8ToString(text)); });
EM_JS(void, sdv_js_on_click, (int element, int handler), { SDV.onClick(element, handler); });
// The script gets a view of the program's memory, not a copy, and setPicture frees the buffer soon
// after the call. Pixels needed later must be copied before this returns. A null pointer arrives
// as null and stands for no picture.
EM_JS(void, sdv_js_set_picture, (int element, const unsigned char* rgba, int width, int height),
      { SDV.setPicture(element, rgba ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width, height); });
EM_JS(void, sdv_js_set_option, (int element, const char* option, int value),
      { SDV.setOption(element, UTF8ToString(option), value); });
EM_JS(void, sdv_js_set_label, (int element, const char* text), { SDV.setLabel(element, UTF8ToString(text)); });
EM_JS(int, sdv_js_item_index, (int element), { return SDV.itemIndex(element); });
EM_JS(void, sdv_js_set_item_index, (int element, int index), { SDV.setItemIndex(element, index); });
// The text is returned in a block from malloc, which the caller must free. lengthBytesUTF8 leaves
// out the closing zero, hence the extra byte.
EM_JS(char*, sdv_js_text, (int element), {
    const text = SDV.text(element);
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});

namespace platform {

namespace detail {

namespace {

// Counted up before use, so the first element is 1 and 0 can mean "no element", as
// setDefaultButton uses it.
int g_elements = 0;
// A handler's number is its index here, so slots are emptied but not erased: erasing one would
// shift the numbers the page already holds.
std::vector<std::function<void()>> g_handlers;
std::vector<int> g_freeHandlers;  // numbers of removed handlers, for the next ones

// The line break goes between lines and not after the last: "a" and "b" give "a\nb", and an empty
// list gives an empty text.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

// Controls and menu items draw on this one series, and a number is not given out again after its
// element is removed.
int newElement()
{
    return ++g_elements;
}

// Returns the number the page will send back to fire(). The number freed last is used first: with
// handlers 0, 1 and 2, removing 1 and adding another gives 1 again, and the next one gets 3.
int addHandler(std::function<void()> handler)
{
    if (!handler)
        handler = [] {};  // an empty slot is a free one
    if (!g_freeHandlers.empty()) {
        const int id = g_freeHandlers.back();
        g_freeHandlers.pop_back();
        g_handlers[static_cast<std::size_t>(id)] = std::move(handler);
        return id;
    }
    g_handlers.push_back(std::move(handler));
    return static_cast<int>(g_handlers.size()) - 1;
}

void removeHandler(int id)
{
    // A control that never had a handler passes -1 here, and a slot already empty is left alone.
    // Without that test a second removal would list the number twice, and two later handlers would
    // share one slot.
    if (id < 0 || static_cast<std::size_t>(id) >= g_handlers.size() || !g_handlers[static_cast<std::size_t>(id)])
        return;
    g_handlers[static_cast<std::size_t>(id)] = nullptr;
    g_freeHandlers.push_back(id);
}

// Each emptied slot is listed once in g_freeHandlers, so the difference is the number in use: 5
// slots with 2 free give 3.
int liveHandlers()
{
    return static_cast<int>(g_handlers.size() - g_freeHandlers.size());
}

// Swaps the function and keeps the number, so the page need not be told. The number must be one in
// use; at() throws for one outside the table, and -1 becomes a huge index and throws too. An empty
// function is stored as one that does nothing, since an empty slot counts as free.
void setHandler(int id, std::function<void()> handler)
{
    g_handlers.at(static_cast<std::size_t>(id)) = handler ? std::move(handler) : [] {};
}

std::vector<unsigned char> rgbaBytes(const Picture& picture)
{
    // Sized once and written by index: a push_back a byte, with its capacity check, was
    // the program's costliest part of the main window's pictures.
    std::vector<unsigned char> bytes(picture.pixels.size() * 4);
    unsigned char* out = bytes.data();
    // Each pixel is a number with alpha in its top byte, and the page wants the bytes in the order
    // R, G, B, A: 0xFF102030 becomes 10 20 30 FF.
    for (const std::uint32_t argb : picture.pixels) {
        out[0] = static_cast<unsigned char>(argb >> 16);
        out[1] = static_cast<unsigned char>(argb >> 8);
        out[2] = static_cast<unsigned char>(argb);
        out[3] = static_cast<unsigned char>(argb >> 24);
        out += 4;
    }
    return bytes;
}

// The parent's element must already exist in the page, as only its number is sent. The new
// element's own number is taken before the body runs.
ControlImpl::ControlImpl(ContainerImpl& parent, const char* kind, const std::string& name, const Bounds& bounds,
                         const std::string& text)
    : element(newElement())
{
    sdv_js_control(element, parent.element, kind, name.c_str(), bounds.left, bounds.top, bounds.width, bounds.height,
                   text.c_str());
}

ControlImpl::~ControlImpl()
{
    // The element goes first, so that the page has dropped it before its handler number can pass
    // to another control.
    sdv_js_remove(element);
    removeHandler(handler);
}

// The page fires handler `id` for an event; it enters the game through the dispatch point.
void fire(int id)
{
    // A number outside the table, or one whose handler has been removed, is ignored.
    if (id < 0 || static_cast<std::size_t>(id) >= g_handlers.size() || !g_handlers[static_cast<std::size_t>(id)])
        return;
    // The copy also stays valid when the handler adds others, which can move the whole table, or
    // destroys its own control, which empties the slot.
    const std::function<void()> handler = g_handlers[static_cast<std::size_t>(id)];  // it may replace itself
    Application::instance().dispatch(handler);
}

}  // namespace detail

using detail::ControlImpl;

namespace {

std::unique_ptr<ControlImpl> made(TContainer& parent, const char* kind, const std::string& name, const Bounds& bounds,
                                  const std::string& text = {})
{
    return std::make_unique<ControlImpl>(parent.containerImpl(), kind, name, bounds, text);
}

// The page is told the handler's number once, at the first binding; later calls only change the
// function behind it. An empty function therefore leaves the click bound but without effect.
void bindClick(ControlImpl& impl, std::function<void()> handler)
{
    if (impl.handler < 0) {
        impl.handler = detail::addHandler(std::move(handler));
        sdv_js_on_click(impl.element, impl.handler);
    } else {
        detail::setHandler(impl.handler, std::move(handler));
    }
}

}  // namespace

// --- TControl -----------------------------------------------------------------

TControl::TControl(std::unique_ptr<ControlImpl> impl) : m_impl(std::move(impl)) {}

// Defined where ControlImpl is complete, as unique_ptr needs to delete it.
TControl::~TControl() = default;

void TControl::show()
{
    setVisible(true);
}

void TControl::hide()
{
    setVisible(false);
}

void TControl::setVisible(bool visible)
{
    sdv_js_set_visible(impl().element, visible);
}

// Asked of the page each time; no copy is kept here that could differ.
bool TControl::visible() const
{
    return sdv_js_visible(impl().element);
}

void TControl::setEnabled(bool enabled)
{
    sdv_js_set_enabled(impl().element, enabled);
}

bool TControl::enabled() const
{
    return sdv_js_enabled(impl().element);
}

void TControl::setFont(const Font& font)
{
    // Packed as 0xRRGGBB: red 255, green 128, blue 0 give 0xFF8000.
    const int color = (font.color.red << 16) | (font.color.green << 8) | font.color.blue;
    sdv_js_set_font(impl().element, font.face.c_str(), font.height, font.bold, font.italic, color);
}

void TControl::setTabOrder(int order)
{
    sdv_js_set_tab_order(impl().element, order);
}

// --- TButton, TBitBtn -------------------------------------------------------

TButton::TButton(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption)
    : TControl(made(parent, "button", name, bounds, std::string(caption)))
{
    // The page already has this text from made(); the copy is what caption() returns and
    // setCaption() compares with.
    impl().caption = caption;
}

// Lets TBitBtn pass in an element of its own kind and keep the rest of the button's behaviour.
TButton::TButton(std::unique_ptr<ControlImpl> impl) : TControl(std::move(impl)) {}

std::string TButton::caption() const
{
    return impl().caption;
}

void TButton::setCaption(std::string_view text)
{
    // An unchanged caption costs no call to the page. This relies on the stored copy and the page
    // being changed together.
    if (impl().caption == text)
        return;
    impl().caption = text;
    // The stored string is sent because a string_view need not end in a zero.
    sdv_js_set_caption(impl().element, impl().caption.c_str());
}

void TButton::onClick(std::function<void()> handler)
{
    bindClick(impl(), std::move(handler));
}

TBitBtn::TBitBtn(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TButton(made(parent, "bitbtn", name, bounds, "OK"))
{
    impl().caption = "OK";
}

// --- TImage -----------------------------------------------------------------

TImage::TImage(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(made(parent, "image", name, bounds))
{
}

void TImage::loadFromFile(const std::string& fileName)
{
    setPicture(readBmpFile(findFile(fileName)));
}

// Sends the pixels to the page and keeps the picture for picture() to return. The old picture is
// let go at the end, so a reference from picture() must not be held across this call.
void TImage::setPicture(Picture picture)
{
    auto shared = std::make_shared<const Picture>(std::move(picture));
    if (shared->empty()) {
        sdv_js_set_picture(impl().element, nullptr, 0, 0);
    } else {
        const std::vector<unsigned char> bytes = detail::rgbaBytes(*shared);
        sdv_js_set_picture(impl().element, bytes.data(), shared->width, shared->height);
    }
    impl().picture = std::move(shared);
}

const Picture& TImage::picture() const
{
    // Stands in until a picture is set, so callers get a valid reference and need no null test.
    static const Picture none;
    return impl().picture ? *impl().picture : none;
}

void TImage::copyPictureFrom(const TImage& other)
{
    // The argument is taken by value, so this image gets its own copy and copying from itself
    // works too.
    setPicture(other.picture());
}

void TImage::setCentered(bool centered)
{
    sdv_js_set_option(impl().element, "centered", centered);
}

void TImage::setAccessibleName(std::string_view name)
{
    sdv_js_set_label(impl().element, std::string(name).c_str());
}

void TImage::onClick(std::function<void()> handler)
{
    bindClick(impl(), std::move(handler));
}

// --- TLabel -----------------------------------------------------------------

TLabel::TLabel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(made(parent, "label", name, bounds))
{
}

std::string TLabel::caption() const
{
    return impl().caption;
}

// Works as TButton::setCaption does, with the same test for an unchanged text.
void TLabel::setCaption(std::string_view text)
{
    if (impl().caption == text)
        return;
    impl().caption = text;
    sdv_js_set_caption(impl().element, impl().caption.c_str());
}

void TLabel::setAlignment(Alignment alignment)
{
    // Any alignment other than Center switches the option off.
    sdv_js_set_option(impl().element, "centered", alignment == Alignment::Center);
}

void TLabel::setAutoSize(bool autoSize)
{
    sdv_js_set_option(impl().element, "autoSize", autoSize);
}

// --- TBevel -----------------------------------------------------------------

namespace {

// Shape and style become part of the element's kind, so they are settled when the bevel is made.
const char* bevelKind(TBevel::Shape shape, TBevel::Style style)
{
    if (shape == TBevel::Shape::Frame)
        return style == TBevel::Style::Lowered ? "bevel-frame-lowered" : "bevel-frame-raised";
    return style == TBevel::Style::Lowered ? "bevel-box-lowered" : "bevel-box-raised";
}

}  // namespace

TBevel::TBevel(TContainer& parent, const std::string& name, const Bounds& bounds, Shape shape, Style style)
    : TControl(made(parent, bevelKind(shape, style), name, bounds))
{
}

// --- TPanel -----------------------------------------------------------------

TPanel::TPanel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(std::make_unique<detail::PanelImpl>(parent.containerImpl(), name, bounds))
{
}

void TPanel::setColor(Color color)
{
    sdv_js_set_option(impl().element, "color", (color.red << 16) | (color.green << 8) | color.blue);
}

void TPanel::fillParent()
{
    sdv_js_set_option(impl().element, "fill", 1);
}

detail::ContainerImpl& TPanel::containerImpl() const
{
    // The cast holds because the constructor gives a panel a PanelImpl. Controls placed in the
    // panel take its element as their parent.
    return static_cast<detail::PanelImpl&>(impl());
}

// --- TRadioGroup --------------------------------------------------------------

TRadioGroup::TRadioGroup(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                         const std::vector<std::string>& items)
    : TControl(made(parent, "radiogroup", name, bounds, std::string(caption) + "\n" + detail::joined(items)))
{
}

// Read from the page, where the player makes the choice.
int TRadioGroup::itemIndex() const
{
    return sdv_js_item_index(impl().element);
}

void TRadioGroup::setItemIndex(int index)
{
    sdv_js_set_item_index(impl().element, index);
}

void TRadioGroup::onClick(std::function<void()> handler)
{
    bindClick(impl(), std::move(handler));
}

// --- TMemo --------------------------------------------------------------------

TMemo::TMemo(TContainer& parent, const std::string& name, const Bounds& bounds, const std::vector<std::string>& lines)
    : TControl(made(parent, "memo", name, bounds, detail::joined(lines)))
{
}

// What the memo holds now: the player may have typed into it.
std::vector<std::string> TMemo::lines() const
{
    // This block belongs to this method and is freed below; the loop moves a second pointer so
    // that free() gets the original.
    char* text = sdv_js_text(impl().element);
    std::vector<std::string> lines;
    std::string line;
    // Lines end at '\n' and any '\r' is dropped: "a\r\nb" gives "a" and "b", while "a\n" gives "a"
    // and an empty line.
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (*c != '\r') {
            line += *c;
        }
    }
    // The last line has no break to end it, so it is added here. An empty memo gives no lines, not
    // one empty line.
    if (*text)
        lines.push_back(line);
    std::free(text);
    return lines;
}

void TMemo::setReadOnly(bool readOnly)
{
    sdv_js_set_option(impl().element, "readOnly", readOnly);
}

void TMemo::setVerticalScrollBar(bool shown)
{
    sdv_js_set_option(impl().element, "scrollBar", shown);
}

void TMemo::setCentered(bool centered)
{
    sdv_js_set_option(impl().element, "centered", centered);
}

void TMemo::setColor(Color background)
{
    sdv_js_set_option(impl().element, "color", (background.red << 16) | (background.green << 8) | background.blue);
}

}  // namespace platform
