// The two ways in: a stream, or a block of memory that is played through a temporary file.
#include "reader.h"
#include "vekplatform/host/scope_exit.h"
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
    // An exception out of the play (memory, or the caller's port) still takes the file away and gives the caller its
    // record back as it was.
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const vek::ScopedTempFile file(TMPCreateFileFromMem(params->data, params->size));
    if (file.id() == 0)
        return kRtfFailed;
    ArchiveCreator archive(TMPGetTmpFileName(file.id()), ArchiveCreator::Preset::ReadSharedFile);
    if (!archive.IsArchiveValid())
        return kRtfFailed;
    const vek::ScopedValue stream(params->stream, archive.GetStreamObject());
    return RTF2UDI_PlayRTFFromFile(params);
}
