#pragma once
// The reference-counted cache of data loaded from files, keyed by the relative data-file name.
#include <cstdint>
#include <string>

#include "engine/resources/sorted_string_list.h"

class TResource;
class TResourceManager;

// A resource class: builds a resource of its kind under a name (the virtual constructor).
using TResourceClass = TResource* (*)(TResourceManager* manager, const std::string& fileName);

class TResourceManager {
public:
    TResourceManager();
    ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // Ext with its leading dot (".img"); raises the string list's duplicate error when taken.
    void RegisterResourceType(const std::string& ext, TResourceClass resourceClass);
    // The cached resource with its count raised by one, or a new one with count 1.
    TResource* Require(const std::string& fileName);
    // Lowers the count by one and frees the resource when it reaches exactly 0; returns the count.
    int Release(TResource* resource);

    TSortedStringList<TResource*> Resources;
    TSortedStringList<TResourceClass> ResourceTypes;
};

// The extension of a data-file name: from the last "." behind the last backslash or colon.
std::string ResourceFileExtension(const std::string& fileName);

class TResource {
public:
    // Enters the new resource into Manager's Resources under FileName (raises when taken).
    TResource(TResourceManager* manager, std::string fileName);
    TResource(const TResource&) = delete;
    TResource& operator=(const TResource&) = delete;

    // Frees the resource. Raises "Resource Refcount>0 at desctruction", freeing nothing, while
    // it is still held.
    void Destroy();

    std::int32_t RefCount = 0;
    TResourceManager* const Manager;
    const std::string FileName;

protected:
    // Takes the resource out of its cache. Runs on its own when a descendant's constructor fails.
    virtual ~TResource();
};
