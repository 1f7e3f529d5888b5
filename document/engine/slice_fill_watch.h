#pragma once
// A volume read on one thread while another samples it: the reader reports each batch of
// slices that holds its final voxels, the sampler waits for the slices it needs. So the files
// of a VOI can be cut and written while the later slices are still being read.
// Where the sampler goes up the slices and tells which ones it is done with, the memory of
// those serves the slices read next (document/engine/slab_page_recycler.h): the reader then
// keeps a few batches ahead of the sampler rather than running to the end in fresh memory.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "document/engine/slab_page_recycler.h"
#include "document/engine/slice_block_reader.h"

class SliceFillWatch : public BlockReadProgress {
public:
    // Before the reading starts: the volume's memory may move from the slices released to
    // those read next.
    void RecyclePages(const SlabPageRecycler& recycler);

    // The reader's side: Stop once abandoned; slices from the first read up to `end` filled.
    bool Stopped() override;
    void SetPos(int /*percent*/) override {}
    // Waits while the reader is far enough ahead of the sampler and no released memory is
    // there for these slices yet; then moves what there is under them.
    void Reading(int32_t first, int32_t end) override;
    void Filled(int32_t end) override;
    // The reading has ended; when `ok`, every slice of the volume holds its voxels.
    void Finish(bool ok);

    // The sampler's side: waits until the slices below `end` hold their voxels; false when the
    // reading ended without filling them.
    bool Await(int32_t end);
    // No slice below `below` will be sampled again.
    void Release(int32_t below);
    // Nothing will be sampled any more: the reader goes on at its own pace.
    void SamplingEnded();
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
    bool recycling_ = false;
    SlabPageRecycler recycler_;
    bool samplingEnded_ = false;
    int32_t awaited_ = 0;  // the highest end the sampler waited for
    // How far the reader may read past it in fresh memory: four times the largest step between
    // two waits, so that the next batches' slices are read while the sampler is at this one, even
    // when a busy machine leaves the reader's threads waiting for a while.
    int32_t ahead_ = 16;
};
