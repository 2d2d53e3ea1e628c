// What the Qt back end's forms, controls and menus share: the objects behind the
// interface's opaque handles, and the conversions between its types and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/types.h"

class QMenuBar;

namespace platform::detail {

QString toQt(std::string_view utf8);
std::string toUtf8(const QString& text);
QColor toQt(Color color);
// A copy in ARGB32; an empty picture gives a null image.
QImage toQImage(const Picture& picture);

// Starts the font library reading its configuration, a good part of any Qt program's
// start-up, on a thread of its own: called before Qt starts, the reading goes on while Qt
// connects to the display, and the thread is joined before the first font is asked for.
// No thread where Qt's font library is not fontconfig.
std::jthread readFontConfiguration();

// Loads the classic system font where it is installed; once, before any font is made.
void installFaces();

// The face to ask for on this machine for one the game names.
QString localFace(const QString& face);

// The game's font on this machine: its face, its character height as the strike of a
// bitmap face or as the pixel size of an outline one, and its style; what the font leaves
// open comes from `inherited`.
QFont localFont(const QFont& inherited, const Font& font);

// Whether the font is drawn from bitmap strikes, which neither scale nor embolden.
bool isBitmapFace(const QFont& font);

// A bitmap face has no bold: a bold label draws its text twice, a pixel apart.
bool boldIsDrawnTwice(const QFont& font);

// On a scaled screen Qt draws a bitmap face's glyphs unscaled, each at its scaled place.
// What draws text in such a face draws it on an unscaled picture, which the painter then
// enlarges pixel for pixel, as the classic system enlarges a program that knows no scaling.
bool drawsUnscaled(const QPainter& painter);
// Runs `draw` on a picture of rect's size, then puts the picture at rect.
void drawUnscaled(QPainter& painter, const QRect& rect, const std::function<void(QPainter&, const QRect&)>& draw);

// Sets the face, height, style and colour; what the font leaves open comes from the parent.
void applyFont(QWidget* widget, const Font& font);

// What controls are placed on: a form's client area or a panel.
class ContainerImpl {
public:
    explicit ContainerImpl(QWidget* client) : m_client(client) {}
    virtual ~ContainerImpl() = default;
    QWidget* client() const { return m_client; }

private:
    QWidget* m_client;  // owned by the widget tree
};

// A control's widget, in the layer that decides its stacking: windowed controls
// always lie above the graphic ones of the same parent.
class ControlImpl {
public:
    enum class Layer { Graphic, Windowed };
    ControlImpl(ContainerImpl& parent, QWidget* widget, const std::string& name, const Bounds& bounds, Layer layer);
    virtual ~ControlImpl();
    ControlImpl(const ControlImpl&) = delete;
    ControlImpl& operator=(const ControlImpl&) = delete;

    QWidget* widget() const { return m_widget; }
    template <class W>
    W* as() const { return static_cast<W*>(m_widget); }

private:
    QWidget* m_widget;  // owned by the parent's widget tree
};

// A panel is both: a control on its parent, and a container for its own children.
class PanelImpl final : public ControlImpl, public ContainerImpl {
public:
    PanelImpl(ContainerImpl& parent, QWidget* widget, const std::string& name, const Bounds& bounds)
        : ControlImpl(parent, widget, name, bounds, Layer::Windowed), ContainerImpl(widget) {}
};

class TimerImpl {
public:
    QTimer timer;
};

class FormWindow;

// The top-level window of a form: a fixed-size client area with an optional menu bar above it.
class FormImpl final : public ContainerImpl {
public:
    FormImpl(TForm& form, const FormSpec& spec);
    ~FormImpl() override;

    FormWindow* window() const { return m_top.get(); }
    QWidget* top() const;
    void attachMenuBar(QMenuBar* bar);
    void setIconName(const QString& name);
    void setDefaultButton(QPushButton* button);

private:
    std::unique_ptr<FormWindow> m_top;  // owns the menu bar, the client and the controls
    QVBoxLayout* m_layout = nullptr;
};

// The widgets of a form's controls, panels' children included: by tab order,
// then those without one in creation order.
std::vector<QWidget*> controlsInTabOrder(QWidget* client);

// The widget of a control that should take the focus: the checked item of a
// radio group, the control itself otherwise; null when it cannot.
QWidget* focusTarget(QWidget* controlWidget);

// An icon of these pixmaps as they are, the one nearest the asked size, kept out of
// the pixmap cache: Qt's own icons file every pixmap they hand out there, and the
// cache's clean-up timer then wakes the program every half minute until it is empty.
QIcon fixedIcon(const QList<QPixmap>& pixmaps);

// The picture in the format the screen's painter copies without converting: RGB32
// when it is opaque, premultiplied otherwise. Qt converts anything else on every
// paint, spread over a pool of threads for a picture of more than a few rows. An
// opaque picture is drawn from its own pixels, which the image keeps alive.
QImage toDrawable(const std::shared_ptr<const Picture>& picture);

}  // namespace platform::detail
