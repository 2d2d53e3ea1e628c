// The program's own settings: the maker shown by the logo and the contacts the About window gives.
#pragma once

namespace settings {

// The logo bitmap spells this name; regenerate it when the name changes.
inline constexpr char makerName[] = "Пустая Клетка Софт";
inline constexpr char developerName[] = "Ефим Клеткин";
inline constexpr char fidoAddress[] = "2:5020/9999.16";
inline constexpr char emailAddress[] = "efim.kletkin@example.org";

}  // namespace settings
