// Arbitrary bytes as a unit-type file: a descriptor list or one of the file's stated failures.
#include <cstdint>
#include <string_view>

#include "engine/game/engine_unittypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TECXMLParser doc;
    try {
        doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
        const auto types = ReadUnitTypes(doc.Root());
        for (const auto& t : types)
            for (const TWeapon& w : t->Weapons)
                for (const TShotDescriptor& s : w.Shots)
                    if (static_cast<int>(s.ShotClass) > 4) __builtin_trap();
    } catch (const Exception&) {
        // conversion, range, shot-class and document errors are the stated outcomes
    }
    return 0;
}
