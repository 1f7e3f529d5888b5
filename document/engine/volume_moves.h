#pragma once
// Copies of a volume between a page store (one page a slice) and memory. 16-bit pages go into
// 8-bit volumes through a window table (window_tables.h). Nothing here shows a message:
// failures are a result of 0 with the reason in `message`.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "document/engine/window_tables.h"

// Copies every page of `store` into the slice of the same index of `volume` (allocated to the
// store's pages, row width / samples and height), rows of `rowBytes` bytes; `table`, when given,
// maps 16-bit pages to 8 bits. 0 with the store's text when a page cannot be read.
int CopyPagesToVolume(MemManager& store, VolumeBuffer& volume, size_t rowBytes,
                      const std::vector<uint8_t>* table, std::string& message);

// Copies each slice of `volume` (rows of `rowBytes` bytes) into the page of the same index of a
// store already made to its size. 0 with the store's text when a page cannot be written.
int CopyVolumeToPages(const VolumeBuffer& volume, size_t rowBytes, MemManager& store,
                      std::string& message);

// The voxel size of a volume loaded from source pixels of these sizes (micrometres) with these
// resize factors: x in millimetres, y and z relative to x.
void SetVoxelScales(VolumeBuffer& volume, int32_t resizeX, int32_t resizeY, int32_t resizeZ,
                    float pixelSizeX, float pixelSizeY, float pixelSizeZ);
