// Encoding the two-colour test picture.
#include "support/platform/jpeg.h"

#include <cstdlib>

#include "vekplatform/io/byte_writer.h"

using Bytes = std::vector<uint8_t>;

// The vectors `upper` and `lower` each hold a single pixel, one byte to a component. The component
// count is taken from `upper`, so `lower` must have the same length.
Bytes support::MakeJpeg(J_COLOR_SPACE space, const Bytes& upper, const Bytes& lower, bool progressive) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &data, &size);
    jpeg.image_width = 8;
    jpeg.image_height = 32;
    jpeg.input_components = upper.size();
    jpeg.in_color_space = space;
    // The defaults depend on in_color_space, so that is set before this call, and the quality and
    // density after it, or they would be overwritten.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg.density_unit = 1;
    jpeg.X_density = 300;
    jpeg.Y_density = 150;
    if (progressive)
        jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    // Writing a row advances next_scanline, which ends the loop. Rows 0 to 15 take the upper
    // colour and 16 to 31 the lower, so the edge falls between 8-row blocks.
    while (jpeg.next_scanline < jpeg.image_height) {
        vek::ByteWriter pixels;
        for (unsigned x = 0; x < jpeg.image_width; ++x)
            pixels.Bytes(jpeg.next_scanline < 16 ? upper : lower);
        Bytes row = pixels.Take();
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&jpeg, &rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    const Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}
