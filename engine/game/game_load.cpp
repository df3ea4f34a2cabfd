// Reading the unit-type file and the map file into a new game.
#include "engine/game/engine_game.h"
#include "engine/game/engine_unittypes.h"
#include "foundation/data_folders.h"
#include "foundation/random.h"
#include "platform/xml/xml_document.h"

void TGame::LoadFiles(const std::string& MapName) {
    // One document serves both files and is released whether or not they could be read.
    TECXMLParser document;
    UnitTypes = ReadUnitTypeFile(document);

    document.LoadFromFile(ResolveDataFile("maps\\" + MapName + ".vxm"));
    TXMLItem& root = document.Root();
    TXMLItem& informations = root.ItemNamed("Informations");
    Width = StrictInteger(informations.ItemNamed("Width").Text());
    Height = StrictInteger(informations.ItemNamed("Height").Text());

    TXMLItem& objects = root.ItemNamed("Objects");
    for (int i = 0; i < objects.Count(); ++i) {
        TXMLItem& item = objects.Items(i);
        const TXMLParams& params = item.Params();
        const std::string kind = LowerCase(item.Name());
        if (kind == "nebula") {
            const double radius = StrictDecimal(params.Values("Radius"));
            const double x = StrictDecimal(params.Values("X"));
            const double y = StrictDecimal(params.Values("Y"));
            TNebula* n = NewObject<TNebula>(this, std::uint8_t{0});
            n->Radius = static_cast<float>(radius);
            n->X = static_cast<float>(x);
            n->Y = static_cast<float>(y);
            // Three draws per nebula, in document order: they shift every later draw.
            for (float& c : n->BaseColor) c = static_cast<float>(RandomReal() * 0.7 + 0.15);
            n->ColorVariation = 0.3f;
        } else if (kind == "start") {
            const std::int32_t player = StrictInteger(params.Values("Player"));
            if (player < 1 || player > PlayerCount)
                throw Exception("Invalid player for <start> " + params.Text());
            const double x = StrictDecimal(params.Values("X"));
            const double y = StrictDecimal(params.Values("Y"));
            Players[static_cast<std::size_t>(player)]->ViewX = x;
            Players[static_cast<std::size_t>(player)]->ViewY = y;
        }
    }
}
