/*
 * Builds a palette from a fixed table with one row per colour role. A row holds one colour shared
 * by active and inactive windows and another for disabled widgets. The loop writes each row into
 * all three colour groups, so no role keeps what the default-constructed palette held.
 */
#include "ui/palette.h"

namespace ui {

QPalette lightPalette()
{
    struct RoleColours {
        QPalette::ColorRole role;
        QRgb normal;   // active and inactive windows
        QRgb disabled;
    };
    // Fusion's light colours: those the windows were laid out and checked with.
    static constexpr RoleColours roles[] = {
        {QPalette::WindowText, 0xff000000, 0xffbebebe},     {QPalette::Button, 0xffefefef, 0xffefefef},
        {QPalette::Light, 0xffffffff, 0xffffffff},          {QPalette::Midlight, 0xffcacaca, 0xffcacaca},
        {QPalette::Dark, 0xff9f9f9f, 0xffbebebe},           {QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8},
        {QPalette::Text, 0xff000000, 0xffbebebe},           {QPalette::BrightText, 0xffffffff, 0xffffffff},
        {QPalette::ButtonText, 0xff000000, 0xffbebebe},     {QPalette::Base, 0xffffffff, 0xffefefef},
        {QPalette::Window, 0xffefefef, 0xffefefef},         {QPalette::Shadow, 0xff767676, 0xffb1b1b1},
        {QPalette::Highlight, 0xff308cc6, 0xff919191},      {QPalette::HighlightedText, 0xffffffff, 0xffffffff},
        {QPalette::Link, 0xff0000ff, 0xff0000ff},           {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff},
        {QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7},  {QPalette::NoRole, 0xff000000, 0xff000000},
        {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc},    {QPalette::ToolTipText, 0xff000000, 0xff000000},
        {QPalette::PlaceholderText, 0x80000000, 0x80000000},
    };
    // Stops the build if Qt's number of roles differs from the table's. Only the count is
    // compared, so each role must be listed exactly once.
    static_assert(std::size(roles) == QPalette::NColorRoles);
    QPalette palette;
    for (const RoleColours& colours : roles) {
        // fromRgba keeps the alpha byte, which QColor's QRgb constructor ignores: PlaceholderText,
        // 0x80000000, stays black at alpha 128 instead of turning opaque.
        palette.setColor(QPalette::Active, colours.role, QColor::fromRgba(colours.normal));
        palette.setColor(QPalette::Inactive, colours.role, QColor::fromRgba(colours.normal));
        palette.setColor(QPalette::Disabled, colours.role, QColor::fromRgba(colours.disabled));
    }
    return palette;
}

} // namespace ui
