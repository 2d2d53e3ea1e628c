// The controls the game's windows are made of.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform {

// Character height in pixels, as the windows give it.
struct Font {
    QString face;
    int height = 0;  // 0: the parent's font
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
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
// same parent, whatever the creation order, as on the original platform.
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

protected:
    enum class Layer { Graphic, Windowed };
    TControl(TContainer& parent, QWidget* widget, const QString& name, const Bounds& bounds, Layer layer);
    QWidget* widget() const { return m_widget; }

private:
    QWidget* m_widget;  // owned by the parent's widget tree
    friend class TContainer;
    friend class TForm;
};

// A form's client area or a panel: what controls are placed on.
class TContainer {
public:
    virtual ~TContainer();
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

protected:
    TContainer() = default;
    void setClientWidget(QWidget* client) { m_client = client; }

private:
    QWidget* m_client = nullptr;
    friend class TControl;
    friend class TForm;
};

class TButton : public TControl {
public:
    TButton(TContainer& parent, const QString& name, const Bounds& bounds, const QString& caption);
    QString caption() const;
    void setCaption(const QString& text);
    // Pressed by the mouse, by Space, or by Enter while it has the focus; takes the focus when clicked.
    void onClick(std::function<void()> handler);  // bound through Application::dispatch
protected:
    TButton(TContainer& parent, QWidget* widget, const QString& name, const Bounds& bounds);
};

// The bitmap button of the OK kind: caption "OK" and a green check-mark glyph.
class TBitBtn : public TButton {
public:
    TBitBtn(TContainer& parent, const QString& name, const Bounds& bounds);
};

// A picture box: nothing drawn without a picture; a picture shown at its own
// size from the top left, or centred.
class TImage : public TControl {
public:
    TImage(TContainer& parent, const QString& name, const Bounds& bounds);
    // Reads a BMP file by bare name; on an error the previous picture stays.
    void loadFromFile(const QString& fileName);
    void setPicture(const QImage& picture);
    void copyPictureFrom(const TImage& other);
    void setCentered(bool centered);
    void setAccessibleName(const QString& name);
    void onClick(std::function<void()> handler);
};

class TLabel : public TControl {
public:
    TLabel(TContainer& parent, const QString& name, const Bounds& bounds);
    QString caption() const;
    void setCaption(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setAutoSize(bool autoSize);  // sized to its text
};

class TBevel : public TControl {
public:
    enum class Shape { Box, Frame };
    enum class Style { Lowered, Raised };
    TBevel(TContainer& parent, const QString& name, const Bounds& bounds, Shape shape, Style style);
};

// A panel: a coloured area with a one-pixel raised border that holds controls.
class TPanel : public TControl, public TContainer {
public:
    TPanel(TContainer& parent, const QString& name, const Bounds& bounds);
    void setColor(const QColor& color);
    void fillParent();  // aligned to the whole client area
};

class TRadioGroup : public TControl {
public:
    TRadioGroup(TContainer& parent, const QString& name, const Bounds& bounds,
                const QString& caption, const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);
    void onClick(std::function<void()> handler);  // when the player changes the choice
};

class TMemo : public TControl {
public:
    TMemo(TContainer& parent, const QString& name, const Bounds& bounds, const QStringList& lines);
    QStringList lines() const;
    void setReadOnly(bool readOnly);
    void setVerticalScrollBar(bool shown);
    void setColor(const QColor& background);
};

}  // namespace platform
