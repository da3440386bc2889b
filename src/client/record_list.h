// The lists of records that clients, songs and albums own: one reference per
// record, released in list order when the list is emptied or replaced.
#pragma once

#include <vector>

namespace klyra {

template <class Record>
void ReleaseAll(std::vector<Record*>& records) {
  for (Record* record : records) record->Release();
  records.clear();
}

}  // namespace klyra
