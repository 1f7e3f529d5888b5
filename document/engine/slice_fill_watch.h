#pragma once
// A volume read on one thread while another samples it: the reader reports each batch of
// slices that holds its final voxels, the sampler waits for the slices it needs. So the files
// of a VOI can be cut and written while the later slices are still being read.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "document/engine/slice_block_reader.h"

class SliceFillWatch : public BlockReadProgress {
public:
    // The reader's side: Stop once abandoned; slices from the first read up to `end` filled.
    bool Stopped() override;
    void SetPos(int /*percent*/) override {}
    void Filled(int32_t end) override;
    // The reading has ended; when `ok`, every slice of the volume holds its voxels.
    void Finish(bool ok);

    // The sampler's side: waits until the slices below `end` hold their voxels; false when the
    // reading ended without filling them.
    bool Await(int32_t end);
    // Asks the reader to stop at its next batch.
    void Abandon();
    // Whether Abandon came before the reading ended (its failure is then the abandonment's).
    bool Abandoned();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t filled_ = 0;
    bool finished_ = false;
    bool ok_ = false;
    bool abandoned_ = false;
};
