/*
 * Fills a combo box from a fixed table of named colours and keeps each entry's colour as its item
 * data, which is what Selected reads and SetSelected searches. A colour outside the table gets an
 * entry at the end of that one list, while the table and its swatches are shared by all lists. Two
 * Qt signals feed the two events: currentIndexChanged runs OnChange, activated runs OnSelect.
 */
#include "TzcColorComboBox.h"

#include <QIcon>
#include <QPixmap>

#include <array>

namespace {

struct NamedColour
{
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    const char* Name;
};

// The standard colours first, then the web colours in the order of their
// names; the settings' built-in colours are all among them.
constexpr std::array<NamedColour, 36> NamedColours = {{
    {0, 0, 0, "Schwarz"},
    {128, 0, 0, "Kastanienbraun"},
    {0, 128, 0, "Grün"},
    {128, 128, 0, "Oliv"},
    {0, 0, 128, "Marineblau"},
    {128, 0, 128, "Purpur"},
    {0, 128, 128, "Blaugrün"},
    {128, 128, 128, "Grau"},
    {192, 192, 192, "Silber"},
    {255, 0, 0, "Rot"},
    {0, 255, 0, "Hellgrün"},
    {255, 255, 0, "Gelb"},
    {0, 0, 255, "Blau"},
    {255, 0, 255, "Fuchsia"},
    {0, 255, 255, "Cyan"},
    {255, 255, 255, "Weiß"},
    {245, 245, 220, "Beige"},
    {144, 238, 144, "Blassgrün"},
    {169, 169, 169, "Dunkelgrau"},
    {255, 140, 0, "Dunkelorange"},
    {173, 255, 47, "Gelbgrün"},
    {255, 215, 0, "Gold"},
    {173, 216, 230, "Hellblau"},
    {255, 160, 122, "Helllachs"},
    {135, 206, 235, "Himmelblau"},
    {220, 20, 60, "Karmesin"},
    {240, 230, 140, "Khaki"},
    {255, 127, 80, "Koralle"},
    {230, 230, 250, "Lavendel"},
    {255, 165, 0, "Orange"},
    {255, 218, 185, "Pfirsich"},
    {255, 192, 203, "Rosa"},
    {210, 105, 30, "Schokolade"},
    {255, 99, 71, "Tomate"},
    {64, 224, 208, "Türkis"},
    {238, 130, 238, "Veilchen"},
}};

// Packs red into the lowest byte, then green, then blue: Orange (255, 165, 0) becomes 0x00A5FF.
// QColor's own rgb() has red and blue the other way round, so the two must not be mixed.
constexpr uint32_t colourValue(const NamedColour& c)
{
    return uint32_t(c.Red) | (uint32_t(c.Green) << 8) | (uint32_t(c.Blue) << 16);
}

// The reverse of colourValue: 0x00A5FF gives red 255, green 165, blue 0. The top byte is ignored.
QColor swatchColour(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QIcon swatch(uint32_t colour)
{
    QPixmap picture(12, 12);
    picture.fill(swatchColour(colour));
    return QIcon(picture);
}

// The named colours' swatches, made once for every list of the process (the
// settings dialog alone holds a dozen lists); icons share their pictures.
const std::array<QIcon, NamedColours.size()>& namedSwatches()
{
    // Built at the first call rather than at program start, because a QPixmap needs the running
    // QGuiApplication.
    static const std::array<QIcon, NamedColours.size()> swatches = [] {
        std::array<QIcon, NamedColours.size()> made;
        for (size_t i = 0; i < NamedColours.size(); ++i)
            made[i] = swatch(colourValue(NamedColours[i]));
        return made;
    }();
    return swatches;
}

} // namespace

TzcColorComboBox::TzcColorComboBox(QWidget* parent) : QComboBox(parent)
{
    const auto& swatches = namedSwatches();
    for (size_t i = 0; i < NamedColours.size(); ++i) {
        const NamedColour& c = NamedColours[i];
        // Swatch i belongs to colour i, so both arrays must keep the same order. The names hold
        // umlauts and are read as UTF-8.
        addItem(swatches[i], QString::fromUtf8(c.Name), colourValue(c));
    }
    setCurrentIndex(0);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (OnChange)
            OnChange();
    });
    // Qt sends activated even when the user picks the entry already chosen; then OnSelect runs
    // without OnChange.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (OnSelect)
            OnSelect();
    });
}

uint32_t TzcColorComboBox::Selected() const
{
    return currentIndex() < 0 ? 0u : currentData().toUInt();
}

void TzcColorComboBox::SetSelected(uint32_t colour)
{
    // Drops the top byte, which entries never carry: 0x01000080 is looked up as 0x000080 and finds
    // "Kastanienbraun" instead of adding an entry.
    colour &= 0xFFFFFF;
    int index = findData(colour);
    if (index < 0) {
        // The name lists the bytes from the lowest up: 0x030201 becomes "RGB 1, 2, 3".
        const QString name = QString("RGB %1, %2, %3")
                                 .arg(colour & 0xFF)
                                 .arg((colour >> 8) & 0xFF)
                                 .arg((colour >> 16) & 0xFF);
        addItem(swatch(colour), name, colour);
        // addItem appends, so the new entry is the last. A later call with the same colour finds
        // it, and no duplicate arises.
        index = count() - 1;
    }
    // Choosing the entry that is already current sends no signal, so OnChange stays silent.
    setCurrentIndex(index);
}

// Compares the whole value without masking it, so a match needs a zero top byte. Colours added by
// SetSelected are not in the table and give an empty text.
TQVString TzcColorComboBox::ColourName(uint32_t colour)
{
    for (const NamedColour& c : NamedColours)
        if (colourValue(c) == colour)
            return c.Name;
    return "";
}
