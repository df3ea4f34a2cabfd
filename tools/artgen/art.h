#pragma once
// The game's textures, each written into the Data folder `dataDir` (ending in '/').
#include <string>

void MakeNebula(const std::string& dataDir);
void MakeLaser(const std::string& dataDir);
void MakeOrion(const std::string& dataDir);
void MakeAura(const std::string& dataDir);
void MakeSelection(const std::string& dataDir);
void MakeKristallmond(const std::string& dataDir);
void MakeInterface(const std::string& dataDir);
void MakeBlueExplosion(const std::string& dataDir);
void MakeFog(const std::string& dataDir);
// The bitmap font "Verdana14B": its image and glyph table, rendered from `fontFile`.
void MakeFont(const std::string& dataDir, const std::string& fontFile);
