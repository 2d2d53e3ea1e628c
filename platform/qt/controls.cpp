// The controls over Qt widgets: stacking, fonts and colours, and each kind's look and events.
#include "platform/controls.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/application.h"
#include "platform/bmp_reader.h"
#include "platform/qt/widgets.h"

namespace platform {

namespace detail {

namespace {

// What every control's widget carries for stacking and tab order. Kept here rather
// than as Qt properties, which are looked up by name through the class chain.
struct ControlKeys {
    bool windowed = false;
    qint64 created = 0;
    std::optional<int> tabOrder;
};

std::unordered_map<const QWidget*, ControlKeys>& controlKeys()
{
    static std::unordered_map<const QWidget*, ControlKeys> keys;
    return keys;
}

const ControlKeys* keysOf(const QWidget* widget)
{
    const auto found = controlKeys().find(widget);
    return found == controlKeys().end() ? nullptr : &found->second;
}

const QColor kHighlight(0xff, 0xff, 0xff);
const QColor kShadow(0x80, 0x80, 0x80);

qint64 g_created = 0;

bool isWindowed(const QWidget* widget)
{
    const ControlKeys* keys = keysOf(widget);
    return keys && keys->windowed;
}

// Qt stacks siblings in creation order alone; graphic controls are painted
// as part of their parent, under every windowed one.
void placeInLayer(QWidget* widget, bool windowed)
{
    if (windowed) {
        widget->raise();
        return;
    }
    for (QObject* sibling : widget->parentWidget()->children()) {
        auto* other = qobject_cast<QWidget*>(sibling);
        if (other && other != widget && isWindowed(other)) {
            widget->stackUnder(other);
            return;
        }
    }
    widget->raise();
}

// Only the roles the control writes its own text in: a memo's scroll bar arrows
// or a radio item's dot keep the style's colours.
void setTextColor(QWidget* widget, const QColor& color)
{
    QList<QPalette::ColorRole> roles{QPalette::WindowText};
    if (qobject_cast<QAbstractButton*>(widget))
        roles = {QPalette::ButtonText};
    else if (qobject_cast<QTextEdit*>(widget))
        roles = {QPalette::Text};
    else if (qobject_cast<QGroupBox*>(widget))
        roles = {QPalette::WindowText, QPalette::Text};  // the caption is drawn in Text
    QPalette palette = widget->palette();
    // Disabled text keeps the style's grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : roles)
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

// A focused control that disappears leaves the focus with its form; Qt would
// hand it to the next control, which Enter would then press.
void releaseFocus(QWidget* widget)
{
    QWidget* focused = widget->window()->focusWidget();
    if (focused && (focused == widget || widget->isAncestorOf(focused)))
        widget->window()->setFocus(Qt::OtherFocusReason);
}

std::function<void()> dispatched(std::function<void()> handler)
{
    return [handler = std::move(handler)] { Application::instance().dispatch(handler); };
}

class ImageBox : public QWidget {
public:
    std::shared_ptr<const Picture> source;  // what the game gave, kept for copies and for reading back
    QImage picture;
    bool centered = false;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture.isNull())
            return;
        QPainter painter(this);
        // On a scaled screen each pixel is a square of pixels, never smoothed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QPoint origin = centered ? QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2)
                                       : QPoint(0, 0);
        painter.drawImage(origin, picture);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
    }
    // A press whose window lost the activation to another (a box) is no press any more.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowDeactivate)
            m_pressed = false;
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click && onClick)
            Application::instance().dispatch(onClick);
    }

private:
    bool m_pressed = false;
};

class LabelBox : public QLabel {
public:
    bool autoSize = false;
    void fit()
    {
        if (autoSize)
            resize(sizeHint());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!boldIsDrawnTwice(font())) {
            QLabel::paintEvent(event);
            return;
        }
        // The font's letter spacing has made room for the second pass.
        QPainter painter(this);
        const QRect area = contentsRect();
        for (const QRect& pass : {area, area.translated(1, 0)})
            style()->drawItemText(&painter, pass, int(alignment()), palette(), isEnabled(), text(), foregroundRole());
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fit();
    }
};

// A one-pixel 3D edge. Filled rectangles rather than lines, so that on a scaled
// screen the edge keeps its whole width instead of being split across device pixels.
void drawEdgeLines(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.left() + r.width() - 1, r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.top() + r.height() - 1, r.width(), 1), bottomRight);
}

class BevelBox : public QWidget {
public:
    BevelBox(TBevel::Shape shape, TBevel::Style style) : m_shape(shape), m_style(style) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool lowered = m_style == TBevel::Style::Lowered;
        const QColor& topLeft = lowered ? kShadow : kHighlight;
        const QColor& bottomRight = lowered ? kHighlight : kShadow;
        if (m_shape == TBevel::Shape::Box) {
            drawEdgeLines(painter, QRect(0, 0, width(), height()), topLeft, bottomRight);
        } else {
            // Two rectangles one pixel apart: an etched line when lowered, a ridge when raised.
            drawEdgeLines(painter, QRect(1, 1, width() - 1, height() - 1), bottomRight, bottomRight);
            drawEdgeLines(painter, QRect(0, 0, width() - 1, height() - 1), topLeft, topLeft);
        }
    }

private:
    TBevel::Shape m_shape;
    TBevel::Style m_style;
};

class PanelBox : public QWidget {
public:
    bool filling = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawEdgeLines(painter, rect(), kHighlight, kShadow);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (filling && watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
};

class RadioGroupBox : public QGroupBox {
public:
    RadioGroupBox(const QString& caption, const std::vector<std::string>& items) : m_caption(caption)
    {
        m_group.setExclusive(true);
        for (const std::string& item : items) {
            auto* button = new QRadioButton(toQt(item), this);
            // The style paints the dot in the text colour, which the font's colour would turn lime;
            // the caption follows the font colour through the group's palette.
            QPalette palette = button->palette();
            palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
            button->setPalette(palette);
            m_group.addButton(button, int(m_buttons.size()));
            m_buttons.push_back(button);
            button->installEventFilter(this);
        }
        connect(&m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked && !m_settingIndex && onClick)
                Application::instance().dispatch(onClick);
        });
    }

    int itemIndex() const { return m_group.checkedId(); }
    void setItemIndex(int index)
    {
        m_settingIndex = true;
        if (index >= 0 && index < int(m_buttons.size())) {
            m_buttons[index]->setChecked(true);
        } else if (QAbstractButton* checked = m_group.checkedButton()) {
            m_group.setExclusive(false);
            checked->setChecked(false);
            m_group.setExclusive(true);
        }
        m_settingIndex = false;
    }

    std::function<void()> onClick;

protected:
    // The items lie in one column: Left and Up step back, Right and Down on, each going
    // round from one end to the other, to the next enabled item, which takes the choice.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
            const bool on = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
            if ((back || on) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                if (event->type() == QEvent::KeyPress)
                    step(watched, back ? -1 : 1);
                return true;
            }
        }
        return QGroupBox::eventFilter(watched, event);
    }
    void step(QObject* from, int direction)
    {
        const int count = int(m_buttons.size());
        int at = 0;
        while (at < count && m_buttons[at] != from)
            ++at;
        for (int k = 1; k <= count; ++k) {
            QRadioButton* next = m_buttons[(at + direction * k + count * k) % count];
            if (next->isEnabled() && next->isVisible()) {
                next->setFocus(Qt::TabFocusReason);
                next->setChecked(true);
                return;
            }
        }
    }
    // The caption waits for the group's first paint: reading a face's metrics loads the
    // face, and at start the groups lie under the splash, so the window's first frame
    // needs none of theirs. Until then the items are placed by the font's pixel size.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_captioned) {
            m_captioned = true;
            setTitle(m_caption);
            arrange();
        }
        return QGroupBox::event(event);
    }
    // The items share the height under the caption evenly, one column.
    void resizeEvent(QResizeEvent* event) override
    {
        QGroupBox::resizeEvent(event);
        arrange();
    }
    void changeEvent(QEvent* event) override
    {
        QGroupBox::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            arrange();
    }

private:
    void arrange()
    {
        if (m_buttons.empty())
            return;
        const int pixels = font().pixelSize();
        const int captionHeight = m_captioned || pixels <= 0 ? fontMetrics().height() : pixels + pixels / 8 + 1;
        const int count = int(m_buttons.size());
        const int available = height() - captionHeight - 5;
        const int rowHeight = std::max(1, available / count);
        const int top = captionHeight + 1 + (available % count) / 2;
        for (int i = 0; i < count; ++i)
            m_buttons[i]->setGeometry(8, top + i * rowHeight, width() - 16, rowHeight);
    }

    QString m_caption;
    bool m_captioned = false;
    QButtonGroup m_group;
    std::vector<QRadioButton*> m_buttons;
    bool m_settingIndex = false;
};

// A memo's viewport, which can lend its painting to a picture.
class MemoViewport : public QWidget {
public:
    QImage* picture = nullptr;

protected:
    QPaintDevice* redirected(QPoint* offset) const override
    {
        if (!picture)
            return QWidget::redirected(offset);
        if (offset)
            *offset = QPoint();
        return picture;
    }
    QPainter* sharedPainter() const override { return picture ? nullptr : QWidget::sharedPainter(); }
};

class MemoEdit : public QTextEdit {
public:
    MemoEdit() : m_viewport(new MemoViewport)
    {
        // What the memo set up on the viewport it was made with, on this one.
        setViewport(m_viewport);
        m_viewport->setBackgroundRole(QPalette::Base);
        m_viewport->setAutoFillBackground(true);
        m_viewport->setCursor(Qt::IBeamCursor);
        document()->documentLayout()->setPaintDevice(m_viewport);
    }

protected:
    // The text goes through no style: in a bitmap face on a scaled screen the memo paints
    // on an unscaled picture, which is then enlarged.
    void paintEvent(QPaintEvent* event) override
    {
        if (viewport()->devicePixelRatio() == 1.0 || !isBitmapFace(font())) {
            QTextEdit::paintEvent(event);
            return;
        }
        QImage unscaled(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        unscaled.fill(Qt::transparent);
        m_viewport->picture = &unscaled;
        QTextEdit::paintEvent(event);
        m_viewport->picture = nullptr;
        QPainter enlarging(viewport());
        enlarging.setRenderHint(QPainter::SmoothPixmapTransform, false);
        enlarging.drawImage(0, 0, unscaled);
    }
    // The memo keeps Enter and Esc even when read-only, so they never reach the form's default button.
    void keyPressEvent(QKeyEvent* event) override
    {
        QTextEdit::keyPressEvent(event);
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            break;
        default:
            break;
        }
    }

private:
    MemoViewport* m_viewport;  // owned by the memo
};

// The OK kind's glyph: a green check mark, drawn here.
QIcon checkMarkGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QPolygon mark({QPoint(2, 8), QPoint(6, 12), QPoint(13, 3)});
    painter.setPen(QPen(QColor(0x00, 0x40, 0x00), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(mark.translated(1, 1));
    painter.setPen(QPen(QColor(0x00, 0xa0, 0x00), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(mark);
    painter.setPen(QPen(QColor(0x80, 0xe8, 0x80), 1));
    painter.drawPolyline(mark.translated(0, -1));
    return fixedIcon({pixmap});
}

}  // namespace

void applyFont(QWidget* widget, const Font& font)
{
    widget->setFont(localFont(widget->parentWidget() ? widget->parentWidget()->font() : widget->font(), font));
    setTextColor(widget, toQt(font.color));
}

QWidget* focusTarget(QWidget* controlWidget)
{
    if (controlWidget->focusPolicy() & Qt::TabFocus)
        return controlWidget;
    if (auto* group = qobject_cast<QGroupBox*>(controlWidget)) {
        const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
        for (QRadioButton* item : items)
            if (item->isChecked())
                return item;
        return items.isEmpty() ? nullptr : items.front();
    }
    return nullptr;
}

std::vector<QWidget*> controlsInTabOrder(QWidget* client)
{
    using Key = std::tuple<bool, int, qlonglong>;
    std::vector<std::pair<Key, QWidget*>> keyed;
    for (QWidget* widget : client->findChildren<QWidget*>()) {
        const ControlKeys* keys = keysOf(widget);
        if (!keys)
            continue;
        keyed.push_back({{!keys->tabOrder, keys->tabOrder.value_or(0), keys->created}, widget});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> controls;
    for (const auto& [key, widget] : keyed)
        controls.push_back(widget);
    return controls;
}

ControlImpl::ControlImpl(ContainerImpl& parent, QWidget* widget, const std::string& name, const Bounds& bounds,
                         Layer layer)
    : m_widget(widget)
{
    widget->setParent(parent.client());
    widget->setObjectName(toQt(name));
    widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    controlKeys()[widget] = {layer == Layer::Windowed, ++g_created, std::nullopt};
    placeInLayer(widget, layer == Layer::Windowed);
    widget->setVisible(true);
}

// The widget goes with its parent's tree, after the control.
ControlImpl::~ControlImpl()
{
    controlKeys().erase(m_widget);
}

}  // namespace detail

using detail::ControlImpl;
using detail::toQt;
using detail::toUtf8;
using Layer = detail::ControlImpl::Layer;

namespace {

std::unique_ptr<ControlImpl> made(TContainer& parent, QWidget* widget, const std::string& name, const Bounds& bounds,
                                  Layer layer)
{
    return std::make_unique<ControlImpl>(parent.containerImpl(), widget, name, bounds, layer);
}

// Qt paints a clicked button's released look at once, then runs the click, whose changes
// (a tile moved away, a window opened) are painted in a frame of their own. Here the
// released look waits for that frame, so a click costs one frame, not two.
class PushButton final : public QPushButton {
public:
    PushButton()
    {
        connect(this, &QAbstractButton::released, this, [this] { setUpdatesEnabled(true); });
    }

protected:
    // Enter with Ctrl or Alt held presses nothing, as Space with them does not either.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
    // Qt paints a pressed button's look at once; held to the next frame instead, it is
    // painted with the release and the click's changes when those are already queued.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPointer<PushButton> alive(this);
        setUpdatesEnabled(false);
        QPushButton::mousePressEvent(event);
        if (alive)
            setUpdatesEnabled(true);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPointer<PushButton> alive(this);
        setUpdatesEnabled(false);  // until released(), which comes before clicked()
        QPushButton::mouseReleaseEvent(event);
        if (alive)
            setUpdatesEnabled(true);  // a release outside the button clicks nothing
    }
};

QPushButton* newPushButton()
{
    auto* button = new PushButton;
    button->setFocusPolicy(Qt::StrongFocus);
    // Outside a dialog Qt presses a focused button on Enter only when it is auto-default.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

// --- TControl -----------------------------------------------------------------

TControl::TControl(std::unique_ptr<ControlImpl> impl) : m_impl(std::move(impl)) {}

// The widget belongs to its parent's tree and goes with the form.
TControl::~TControl() = default;

void TControl::show()
{
    impl().widget()->setVisible(true);
}

void TControl::hide()
{
    setVisible(false);
}

void TControl::setVisible(bool visible)
{
    QWidget* widget = impl().widget();
    if (!visible)
        detail::releaseFocus(widget);
    widget->setVisible(visible);
}

bool TControl::visible() const
{
    QWidget* widget = impl().widget();
    return widget->isVisibleTo(widget->parentWidget());
}

void TControl::setEnabled(bool enabled)
{
    QWidget* widget = impl().widget();
    if (!enabled)
        detail::releaseFocus(widget);
    widget->setEnabled(enabled);
}

bool TControl::enabled() const
{
    QWidget* widget = impl().widget();
    return widget->isEnabledTo(widget->parentWidget());
}

void TControl::setFont(const Font& font)
{
    detail::applyFont(impl().widget(), font);
}

void TControl::setTabOrder(int order)
{
    detail::controlKeys()[impl().widget()].tabOrder = order;
}

// --- TButton, TBitBtn ------------------------------------------------------

TButton::TButton(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption)
    : TControl(made(parent, newPushButton(), name, bounds, Layer::Windowed))
{
    setCaption(caption);
}

TButton::TButton(std::unique_ptr<ControlImpl> impl) : TControl(std::move(impl)) {}

std::string TButton::caption() const
{
    return toUtf8(impl().as<QPushButton>()->text());
}

void TButton::setCaption(std::string_view text)
{
    impl().as<QPushButton>()->setText(toQt(text));
}

void TButton::onClick(std::function<void()> handler)
{
    auto* button = impl().as<QPushButton>();
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, button,
                     [run = detail::dispatched(std::move(handler))] { run(); });
}

TBitBtn::TBitBtn(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TButton(made(parent, newPushButton(), name, bounds, Layer::Windowed))
{
    auto* button = impl().as<QPushButton>();
    button->setText("OK");
    button->setIcon(detail::checkMarkGlyph());
    button->setIconSize(QSize(16, 16));
}

// --- TImage -----------------------------------------------------------------

TImage::TImage(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(made(parent, new detail::ImageBox, name, bounds, Layer::Graphic))
{
}

void TImage::loadFromFile(const std::string& fileName)
{
    setPicture(readBmpFile(fileName));  // throws before anything changes
}

void TImage::setPicture(Picture picture)
{
    auto* box = impl().as<detail::ImageBox>();
    box->source = std::make_shared<const Picture>(std::move(picture));
    box->picture = detail::toDrawable(box->source);
    box->update();
}

const Picture& TImage::picture() const
{
    static const Picture none;
    const auto& source = impl().as<detail::ImageBox>()->source;
    return source ? *source : none;
}

void TImage::copyPictureFrom(const TImage& other)
{
    auto* box = impl().as<detail::ImageBox>();
    const auto* from = other.impl().as<detail::ImageBox>();
    box->source = from->source;    // shared: a picture is never changed in place
    box->picture = from->picture;
    box->update();
}

void TImage::setCentered(bool centered)
{
    auto* box = impl().as<detail::ImageBox>();
    box->centered = centered;
    box->update();
}

void TImage::setAccessibleName(std::string_view name)
{
    impl().widget()->setAccessibleName(toQt(name));
}

void TImage::onClick(std::function<void()> handler)
{
    impl().as<detail::ImageBox>()->onClick = std::move(handler);
}

// --- TLabel -------------------------------------------------------------------

TLabel::TLabel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(made(parent, new detail::LabelBox, name, bounds, Layer::Graphic))
{
    auto* label = impl().as<detail::LabelBox>();
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels paint their parent's colour, as opaque labels do.
    label->setAutoFillBackground(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::string TLabel::caption() const
{
    return toUtf8(impl().as<detail::LabelBox>()->text());
}

void TLabel::setCaption(std::string_view text)
{
    auto* label = impl().as<detail::LabelBox>();
    label->setText(toQt(text));
    label->fit();
}

void TLabel::setAlignment(Alignment alignment)
{
    impl().as<detail::LabelBox>()->setAlignment(
        (alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

void TLabel::setAutoSize(bool autoSize)
{
    auto* label = impl().as<detail::LabelBox>();
    label->autoSize = autoSize;
    label->fit();
}

// --- TBevel -------------------------------------------------------------------

TBevel::TBevel(TContainer& parent, const std::string& name, const Bounds& bounds, Shape shape, Style style)
    : TControl(made(parent, new detail::BevelBox(shape, style), name, bounds, Layer::Graphic))
{
    impl().widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// --- TPanel -------------------------------------------------------------------

TPanel::TPanel(TContainer& parent, const std::string& name, const Bounds& bounds)
    : TControl(std::make_unique<detail::PanelImpl>(parent.containerImpl(), new detail::PanelBox, name, bounds))
{
    impl().widget()->setAutoFillBackground(true);
    // Not the form's colour until told.
    QPalette palette = impl().widget()->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    impl().widget()->setPalette(palette);
}

detail::ContainerImpl& TPanel::containerImpl() const
{
    return static_cast<detail::PanelImpl&>(impl());
}

void TPanel::setColor(Color color)
{
    QPalette palette = impl().widget()->palette();
    palette.setColor(QPalette::Window, toQt(color));
    impl().widget()->setPalette(palette);
}

void TPanel::fillParent()
{
    auto* panel = impl().as<detail::PanelBox>();
    if (!panel->filling) {
        panel->filling = true;
        panel->parentWidget()->installEventFilter(panel);
    }
    panel->setGeometry(panel->parentWidget()->rect());
}

// --- TRadioGroup ------------------------------------------------------------------

TRadioGroup::TRadioGroup(TContainer& parent, const std::string& name, const Bounds& bounds, std::string_view caption,
                         const std::vector<std::string>& items)
    : TControl(made(parent, new detail::RadioGroupBox(toQt(caption), items), name, bounds, Layer::Windowed))
{
    // Opaque in the parent's colour, so a picture box behind it stays hidden.
    impl().widget()->setAutoFillBackground(true);
}

int TRadioGroup::itemIndex() const
{
    return impl().as<detail::RadioGroupBox>()->itemIndex();
}

void TRadioGroup::setItemIndex(int index)
{
    impl().as<detail::RadioGroupBox>()->setItemIndex(index);
}

void TRadioGroup::onClick(std::function<void()> handler)
{
    impl().as<detail::RadioGroupBox>()->onClick = std::move(handler);
}

// --- TMemo ------------------------------------------------------------------------

TMemo::TMemo(TContainer& parent, const std::string& name, const Bounds& bounds, const std::vector<std::string>& lines)
    : TControl(made(parent, new detail::MemoEdit, name, bounds, Layer::Windowed))
{
    auto* memo = impl().as<detail::MemoEdit>();
    memo->setFrameShape(QFrame::NoFrame);
    memo->setAcceptRichText(false);
    memo->setTabChangesFocus(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(2);
    QStringList text;
    for (const std::string& line : lines)
        text.append(toQt(line));
    memo->setPlainText(text.join(u'\n'));
    setReadOnly(false);
}

std::vector<std::string> TMemo::lines() const
{
    const QString text = impl().as<detail::MemoEdit>()->toPlainText();
    std::vector<std::string> lines;
    if (!text.isEmpty())
        for (const QString& line : text.split(u'\n'))
            lines.push_back(toUtf8(line));
    return lines;
}

void TMemo::setReadOnly(bool readOnly)
{
    auto* memo = impl().as<detail::MemoEdit>();
    memo->setReadOnly(readOnly);
    memo->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                           : Qt::TextEditorInteraction);
    memo->setFocusPolicy(Qt::StrongFocus);
}

void TMemo::setVerticalScrollBar(bool shown)
{
    impl().as<detail::MemoEdit>()->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Through the document's default, every line is centred, also those typed later.
void TMemo::setCentered(bool centered)
{
    auto* memo = impl().as<detail::MemoEdit>();
    QTextOption option = memo->document()->defaultTextOption();
    option.setAlignment(centered ? Qt::AlignHCenter : Qt::AlignLeft);
    memo->document()->setDefaultTextOption(option);
}

void TMemo::setColor(Color background)
{
    QPalette palette = impl().widget()->palette();
    palette.setColor(QPalette::Base, toQt(background));
    impl().widget()->setPalette(palette);
}

}  // namespace platform
