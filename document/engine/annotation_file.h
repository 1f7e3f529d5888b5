#pragma once
// The annotation settings file (one ini section of the user's choices, font and colours) and the
// user remarks that belong to a dataset and live in its scan log.
#include <string>

#include "display/engine/AnnotationSettings.h"

// Reads the file into `settings`. 1 when the file exists and is marked as an annotation settings
// file; otherwise 0 with the reasons in `message`, and the record is left alone unless `force`
// (then the keys are read with their defaults all the same).
int ReadAnnotationFile(std::string& message, const std::string& file, AnnotationSettings& settings,
                       bool force);

// Writes the section whole in one replacement of the file, so a failed save keeps the old file.
// False with the message when the file cannot be written.
bool WriteAnnotationFile(std::string& message, const std::string& file,
                         const AnnotationSettings& settings);

// The scan log beside a dataset file: "<folder>/<prefix>.log".
std::string DatasetLogPath(const std::string& datasetFile, int indexLength);

// Remark lines of the scan log's "User remarks" section: a line read as empty leaves its field
// as it is; an empty field deletes its key. Nothing happens when the log does not exist.
void ReadRemarks(const std::string& logPath, AnnotationSettings& settings);
void WriteRemarks(const std::string& logPath, const AnnotationSettings& settings);

// Forgets the shown dataset: pointers, zoom, pixel size, bar labels and remarks; the user's
// choices stay. A pane that was shown becomes "on without a pane".
void ClearAnnotation(AnnotationSettings& settings, LOGFONT* font);

// Copies `text` into a field of `size` bytes, cut to size - 1 characters.
void CopyAnnotationText(char* field, size_t size, const std::string& text);
