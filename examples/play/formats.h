// The tables of what vekgfx-play reads and writes.
#pragma once

#include <span>
#include <string_view>

#include "play.h"
#include "vekplatform/raster/types.h"

namespace play {

struct InputFormat {
    std::string_view description;
    /// Null when the input is not of this format. Throws `Failure` when it is, and cannot be opened.
    std::unique_ptr<Input> (*open)(const Options& options);
};

struct OutputFormat {
    std::string_view ending;
    std::string_view description;
    /// Writes the existing file `path`, which takes the place of the output afterwards. Throws `Failure`.
    void (*write)(Input& input, const Options& options, const std::string& path);
};

/// A back end that can draw a PNG.
struct PixelPort {
    std::string_view name;
    /// The input's bounds on white, in a raster of any type and of this size. Throws `Failure`.
    vek::RasterPtr (*draw)(Input& input, tagSIZE size);
};

std::span<const InputFormat> InputFormats();
std::span<const OutputFormat> OutputFormats();
std::span<const PixelPort> PixelPorts();

/// By the ending of `path`, in any case. Both are null when there is none.
const OutputFormat* FindOutputFormat(std::string_view path);
const PixelPort* FindPixelPort(std::string_view name);

// The rows.
std::unique_ptr<Input> OpenSample(const Options& options);
std::unique_ptr<Input> OpenRtf(const Options& options);
std::unique_ptr<Input> OpenOrb(const Options& options);
std::unique_ptr<Input> OpenDisplayList(const Options& options);
void WriteDisplayList(Input& input, const Options& options, const std::string& path);
std::unique_ptr<Input> OpenEnhancedMetafile(const Options& options);
std::unique_ptr<Input> OpenWindowsMetafile(const Options& options);
void WritePng(Input& input, const Options& options, const std::string& path);
void WriteListing(Input& input, const Options& options, const std::string& path);
void WriteOrb(Input& input, const Options& options, const std::string& path);
void WriteEmf(Input& input, const Options& options, const std::string& path);
void WriteWmf(Input& input, const Options& options, const std::string& path);
vek::RasterPtr DrawWithSkia(Input& input, tagSIZE size);
vek::RasterPtr DrawWithRasterPort(Input& input, tagSIZE size);
vek::RasterPtr DrawWithGdi(Input& input, tagSIZE size);
/// Every shape as its bare path, one pixel wide and black, on a device context.
vek::RasterPtr DrawWireframe(Input& input, tagSIZE size);
/// The printing plates of a separation, side by side.
vek::RasterPtr DrawPlates(Input& input, tagSIZE size);

}  // namespace play
