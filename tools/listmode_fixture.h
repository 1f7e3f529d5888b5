#pragma once
// The listmode road of WriteDataset (tools/dataset_fixture.h).
#include <string>
#include <vector>

#include "tools/dataset_fixture.h"

std::vector<std::string> WriteListmodeScan(const DatasetFixture& fixture);
