// The two ways in: a stream, or a block of memory that is played through a temporary file.
#include "reader.h"
#include "vekplatform/io/temp_file.h"

uint32_t RTF2UDI_PlayRTFFromFile(RTF_PLAYPARAMS* params) {
    if (!params || !params->stream)
        return kRtfNotRtf;
    vek::rtf::CRTF_Reader reader(*params);
    return reader.Play();
}

uint32_t RTF2UDI_PlayRTFFromGlobalMem(RTF_PLAYPARAMS* params) {
    if (!params || !params->data || params->size == 0)
        return kRtfFailed;
    if (!TMPStartupTmpFileMgr())
        return kRtfFailed;
    const TMPFILEID file = TMPCreateFileFromMem(params->data, params->size);
    uint32_t result = kRtfFailed;
    if (file != 0) {
        ArchiveCreator archive(TMPGetTmpFileName(file), ArchiveCreator::Preset::ReadSharedFile);
        if (archive.IsArchiveValid()) {
            AbstractFileStream* const earlier = params->stream;
            params->stream = archive.GetStreamObject();
            result = RTF2UDI_PlayRTFFromFile(params);
            params->stream = earlier;
        }
        archive.Close();
        TMPDeleteTmpFile(file);
    }
    TMPShutdownTmpFileMgr();
    return result;
}
