#pragma once
// The rows of the dataset information dialog: what the document knows about the open dataset,
// its acquisition and its reconstruction, as (description, value) pairs in the order shown.
#include <string>
#include <utility>
#include <vector>

#include "document/engine/DocumentState.h"

using InfoRow = std::pair<std::string, std::string>;

// The current dataset: view mode, what is loaded, kind, file sequence, size and pixel size.
std::vector<InfoRow> CurrentDatasetRows(const DocumentState& doc);

// A record counts when it was read from a file and holds usable values.
bool AcquisitionRecordPresent(const AcqInfo& acq);
bool ReconstructionRecordPresent(const RecInfo& rec);

// The acquisition rows, appended to `rows`. A stored study date that is no calendar date (or
// that the system cannot turn into a time) ends the filling there: false, the rows so far kept.
// `totalSeq` is the series' file count, for the rotation range of a spiral scan.
bool AppendAcquisitionRows(const AcqInfo& acq, int32_t totalSeq, std::vector<InfoRow>& rows);

std::vector<InfoRow> ReconstructionRows(const RecInfo& rec);

// The study date as local time with the system's daylight-saving rule, "%b %d, %Y  %H:%M:%S"
// in the C locale; empty when it is no calendar date.
std::string StudyDateText(int year, int month, int day, int hour, int minute, int second);
