// The cell adapters: text is UTF-8 on both sides, so they only forward.
#include "ui/cells.h"

#include "platform/controls.h"

namespace ui {

std::string ButtonCell::caption() const { return m_button.caption(); }
void ButtonCell::setCaption(std::string_view text) { m_button.setCaption(text); }
void ButtonCell::show() { m_button.show(); }
void ButtonCell::hide() { m_button.hide(); }

bool PictureCell::shown() const { return m_image.visible(); }
void PictureCell::loadPicture(const std::string& fileName) { m_image.loadFromFile(fileName); }

// Every cell the rules hand over is one of this window's.
void PictureCell::copyPictureFrom(const core::PictureCell& other)
{
    m_image.copyPictureFrom(static_cast<const PictureCell&>(other).m_image);
}

void PictureCell::show() { m_image.show(); }
void PictureCell::hide() { m_image.hide(); }

void PictureCell::nameTile(std::int32_t tile)
{
    m_image.setAccessibleName("фишка " + std::to_string(tile));
}

}  // namespace ui
