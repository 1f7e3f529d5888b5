/*
 * Collects from the document what a save needs: confirmed smoothing arguments, a proposed name and
 * the data kind. The functions read the document's fields and leave the naming and classifying to
 * DefaultSavePrefix and SaveDataKind.
 */
#include "shell/save_command_inputs.h"

#include "document/CTarvelDoc.h"
#include "export/engine/save_command_names.h"
#include "formats/file_names.h"

bool ConfirmSmoothing(CTarvelDoc& doc, SmoothingArguments& out) {
    int smoothing = 0;
    // On refusal the output keeps whatever the caller had in it.
    if (!doc.ConfirmSaveConditions(&smoothing)) return false;
    out.filter = smoothing ? doc.iImageOptions[3] : -1;
    out.size = smoothing ? doc.iImageOptions[5] : -1;
    // The passes are copied even when smoothing is off; filter and size at -1 mark that case.
    out.passes = doc.iImageOptions[4];
    return true;
}

std::string DefaultSaveStem(const CTarvelDoc& doc) {
    SavePrefixInputs in;
    in.filePath = doc.strFilePath;
    in.indexLength = doc.nIndexLength;
    in.bins = doc.nBins;
    in.overlay = doc.bOverlayMode != 0;
    in.viewMode = doc.iViewMode;
    // The range check keeps iCurBin from indexing outside binPartNumber; an index outside 0 to 511
    // gives 0.
    in.binEntry = doc.iCurBin >= 0 && doc.iCurBin < 512 ? doc.binPartNumber[doc.iCurBin] : 0;
    return GetFolder(doc.strFilePath, true) + DefaultSavePrefix(in);
}

int DocumentDataKind(const CTarvelDoc& doc) {
    // The 3D VOI view has its own page manager. When the chosen one holds no pages, the bytes per
    // pixel come from the image header instead, so 16 bits give 2.
    const MemManager& pages = doc.iViewMode == kView3DVoi ? doc.memMgr2 : doc.memMgr;
    const int volumeBytes =
        pages.pageCount > 0 ? int(pages.bytesPerPixel) : doc.imgHeader.biBitCount / 8;
    // The pointer is tested before its members are read, and a volume without rows or slices does
    // not count.
    const bool volume8 =
        doc.pImg3D != nullptr && doc.pImg3D->rows != nullptr && doc.pImg3D->slices >= 1;
    return SaveDataKind(doc.iViewMode, doc.imgHeader.biBitCount, volumeBytes,
                        doc.bImg3DInRam != 0, volume8);
}
