/*
 * Implements the resource cache. Resources holds each live TResource by file name, and
 * ResourceTypes holds one factory per extension; both are sorted lists that ignore case. Require
 * either raises the count of a cached entry or calls the factory registered for the name's
 * extension. The TResource constructor enters the new object into Resources, and its destructor
 * removes it again, so Destroy (delete this) keeps the cache consistent. Release destroys a
 * resource at count 0, and the manager's destructor frees whatever is still held.
 */
#include "engine/resources/resource_manager.h"

#include "foundation/data_folders.h"
#include "foundation/eventlog.h"

namespace {

constexpr const char* kCategory = "Resource";

// The destructor must not raise: a line the log file cannot take now stays in the log's memory
// and reaches the file with the next line that can be written.
void LogFromDestructor(std::uint8_t level, const std::string& msg) noexcept {
    try {
        Log(kCategory, level, msg);
    } catch (...) {
    }
}

char LowerAscii(char c) {
    // Only ASCII letters fold, and every other byte compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        // Bytes compare as unsigned, so a byte above 127 sorts after every ASCII character.
        // Example: "abc" against "ABD" gives -1 at the third byte.
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common prefix, the shorter text sorts first: "map" comes before "maps".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ResourceFileExtension(const std::string& fileName) {
    // Example: "Maps\a.b\x" finds the backslash first, so it has no extension and gives "".
    // "tex\wall.IMG" gives ".IMG" with its case kept, since the lookup ignores case.
    const std::size_t dot = fileName.find_last_of(".\\:");
    if (dot == std::string::npos || fileName[dot] != '.') return "";
    return fileName.substr(dot);
}

TResourceManager::TResourceManager() {
    Log(kCategory, 1, "ResourceManager creating...");
    Log(kCategory, 1, "ResourceManager created");
}

TResourceManager::~TResourceManager() {
    LogFromDestructor(1, "ResourceManager destroying");
    // Each Destroy deletes the last entry, whose destructor removes it from Resources, so Count
    // falls on every turn. Setting the count to 0 first keeps Destroy from raising.
    while (Resources.Count() > 0) {
        TResource* resource = Resources[Resources.Count() - 1].Object;
        LogFromDestructor(3,
                          "Refcount>0 at destruction of Resman for \"" + resource->FileName + "\"");
        resource->RefCount = 0;
        resource->Destroy();
    }
    LogFromDestructor(1, "ResourceManager destroyed");
}

void TResourceManager::RegisterResourceType(const std::string& ext, TResourceClass resourceClass) {
    ResourceTypes.Add(ext, resourceClass);
}

TResource* TResourceManager::Require(const std::string& fileName) {
    try {
        const int index = Resources.IndexOf(fileName);
        if (index >= 0) {
            TResource* resource = Resources[index].Object;
            resource->RefCount = checked::add<std::int32_t>(resource->RefCount, 1);
            Log(kCategory, 1,
                "Requre \"" + fileName + "\" new RefCount=" + std::to_string(resource->RefCount));
            return resource;
        }
        const std::string ext = ResourceFileExtension(fileName);
        const int type = ResourceTypes.IndexOf(ext);
        // An unregistered extension raises here, and so does a name without one (""). The handler
        // below logs the error and rethrows it.
        if (type < 0) throw Exception("Resourcemanager: Unknown Fileextension. \"" + ext + "\"");
        // The resolved path serves only the log line; the factory receives the relative fileName.
        const std::string path = ResolveDataFile(fileName);
        TResource* resource = ResourceTypes[type].Object(this, fileName);
        // The constructor already entered the resource with count 0; the count becomes 1 only
        // after it succeeds.
        resource->RefCount = 1;
        Log(kCategory, 1, "Requre \"" + fileName + "\" loaded from " + path);
        return resource;
    } catch (...) {
        // A failure from the lookup, the factory or the list is logged at level 5 with the
        // resolved path and then rethrown.
        const std::string path = ResolveDataFile(fileName);
        Log(kCategory, 5, "Error in Require('" + fileName + "'); AbsoluteFilename='" + path + "'");
        throw;
    }
}

int TResourceManager::Release(TResource* resource) {
    resource->RefCount = checked::sub<std::int32_t>(resource->RefCount, 1);
    const int count = resource->RefCount;
    // Only an exact 0 frees the resource; after that the pointer is no longer valid.
    if (count == 0) resource->Destroy();
    return count;
}

TResource::TResource(TResourceManager* manager, std::string fileName)
    : Manager(manager), FileName(std::move(fileName)) {
    Manager->Resources.Add(FileName, this);
}

TResource::~TResource() {
    const int index = Manager->Resources.IndexOf(FileName);
    // Deletes the entry only when it holds this object, so another resource under the same name is
    // never taken out.
    if (index >= 0 && Manager->Resources[index].Object == this) Manager->Resources.Delete(index);
}

void TResource::Destroy() {
    // A held resource stays alive and cached here; the count reaches 0 through Release or the
    // manager's destructor.
    if (RefCount > 0) throw Exception("Resource Refcount>0 at desctruction");
    delete this;
}
