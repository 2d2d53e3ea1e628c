// The cell adapters and the text conversion.
#include "ui/cells.h"

#include "platform/controls.h"

namespace ui {

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

std::string ButtonCell::caption() const { return toUtf8(m_button.caption()); }
void ButtonCell::setCaption(std::string_view text) { m_button.setCaption(toQString(text)); }
void ButtonCell::show() { m_button.show(); }
void ButtonCell::hide() { m_button.hide(); }

bool PictureCell::shown() const { return m_image.visible(); }
void PictureCell::loadPicture(const std::string& fileName) { m_image.loadFromFile(toQString(fileName)); }

// Every cell the rules hand over is one of this window's.
void PictureCell::copyPictureFrom(const core::PictureCell& other)
{
    m_image.copyPictureFrom(static_cast<const PictureCell&>(other).m_image);
}

void PictureCell::show() { m_image.show(); }
void PictureCell::hide() { m_image.hide(); }

void PictureCell::nameTile(std::int32_t tile)
{
    m_image.setAccessibleName(QStringLiteral("фишка ") + QString::number(tile));
}

}  // namespace ui
