// The controls the game's windows are made of.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

// What a back end keeps for each object: a widget, a window handle, or what a graphic
// control needs to be painted by its parent. Defined by each back end; opaque here.
namespace detail {
class ControlImpl;
class ContainerImpl;
}  // namespace detail

// Character height in pixels, as the windows give it.
struct Font {
    std::string face;  // empty: the parent's face
    int height = 0;    // 0: the parent's height
    bool bold = false;
    bool italic = false;
    Color color = colors::Black;
};

struct Bounds {
    int left;
    int top;
    int width;
    int height;
};

class TContainer;

// What every control has. Windowed controls (buttons, radio groups, memos, the
// panel) always lie above graphic ones (picture boxes, labels, bevels) of the
// same parent, whatever the creation order.
class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    void show();
    void hide();
    void setVisible(bool visible);
    bool visible() const;
    void setEnabled(bool enabled);
    bool enabled() const;
    void setFont(const Font& font);
    // Position among the form's focusable controls; the lowest takes the focus first.
    void setTabOrder(int order);

    detail::ControlImpl& impl() const { return *m_impl; }

protected:
    explicit TControl(std::unique_ptr<detail::ControlImpl> impl);

private:
    std::unique_ptr<detail::ControlImpl> m_impl;
};

// A form's client area or a panel: what controls are placed on.
class TContainer {
public:
    virtual ~TContainer() = default;
    virtual detail::ContainerImpl& containerImpl() const = 0;

protected:
    TContainer() = default;
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;
};

class TButton : public TControl {
public:
    TButton(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption);
    std::string caption() const;  // UTF-8
    void setCaption(std::string_view text);
    // Pressed by the mouse, by Space, or by Enter while it has the focus; takes the focus when clicked.
    void onClick(std::function<void()> handler);  // bound through Application::dispatch

protected:
    explicit TButton(std::unique_ptr<detail::ControlImpl> impl);
};

// The bitmap button of the OK kind: caption "OK" and a green check-mark glyph.
class TBitBtn : public TButton {
public:
    TBitBtn(TContainer& parent, const std::string& name, const Bounds& bounds);
};

// A picture box: nothing drawn without a picture; a picture shown at its own
// size from the top left, or centred.
class TImage : public TControl {
public:
    TImage(TContainer& parent, const std::string& name, const Bounds& bounds);
    // Reads a BMP file by bare name; on an error the previous picture stays.
    void loadFromFile(const std::string& fileName);
    void setPicture(Picture picture);
    const Picture& picture() const;
    void copyPictureFrom(const TImage& other);
    void setCentered(bool centered);
    // What assistive technology reads for the box; nothing visible changes.
    void setAccessibleName(std::string_view name);
    void onClick(std::function<void()> handler);
};

class TLabel : public TControl {
public:
    TLabel(TContainer& parent, const std::string& name, const Bounds& bounds);
    std::string caption() const;
    void setCaption(std::string_view text);
    void setAlignment(Alignment alignment);
    void setAutoSize(bool autoSize);  // sized to its text
};

class TBevel : public TControl {
public:
    enum class Shape { Box, Frame };
    enum class Style { Lowered, Raised };
    TBevel(TContainer& parent, const std::string& name, const Bounds& bounds, Shape shape, Style style);
};

// A panel: a coloured area with a one-pixel raised border that holds controls.
class TPanel : public TControl, public TContainer {
public:
    TPanel(TContainer& parent, const std::string& name, const Bounds& bounds);
    void setColor(Color color);
    void fillParent();  // aligned to the whole client area
    detail::ContainerImpl& containerImpl() const override;
};

class TRadioGroup : public TControl {
public:
    TRadioGroup(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                const std::vector<std::string>& items);
    int itemIndex() const;
    void setItemIndex(int index);
    void onClick(std::function<void()> handler);  // when the player changes the choice
};

class TMemo : public TControl {
public:
    TMemo(TContainer& parent, const std::string& name, const Bounds& bounds, const std::vector<std::string>& lines);
    std::vector<std::string> lines() const;
    void setReadOnly(bool readOnly);
    void setVerticalScrollBar(bool shown);
    void setCentered(bool centered);  // every line, also those typed later
    void setColor(Color background);
};

}  // namespace platform
