// The board's cells as the rules see them, over the window's buttons and picture boxes.
#pragma once

#include <string>
#include <string_view>

#include "core/board.h"

namespace platform {
class TButton;
class TImage;
}

namespace ui {

class ButtonCell final : public core::ButtonCell {
public:
    explicit ButtonCell(platform::TButton& button) : m_button(button) {}
    std::string caption() const override;
    void setCaption(std::string_view text) override;
    void show() override;
    void hide() override;

private:
    // Borrowed, not owned: the button must outlive this cell. A reference member also means the
    // cell cannot be reassigned to another button.
    platform::TButton& m_button;
};

class PictureCell final : public core::PictureCell {
public:
    explicit PictureCell(platform::TImage& image) : m_image(image) {}
    bool shown() const override;
    void loadPicture(const std::string& fileName) override;
    // Downcasts `other` to this class without a check, so passing another kind of
    // core::PictureCell is undefined behaviour.
    void copyPictureFrom(const core::PictureCell& other) override;
    void show() override;
    void hide() override;
    void nameTile(std::int32_t tile) override;

private:
    platform::TImage& m_image;
};

}  // namespace ui
