/*
 * Keeps one process-wide record, made on the first call of instance(), whose state setter tells a
 * change from a repeat.
 */
#include "app/media/media_info_data.h"

CMediaInfoData& CMediaInfoData::instance() {
  static CMediaInfoData record;
  return record;
}

CMediaInfoData::~CMediaInfoData() = default;

bool CMediaInfoData::SetState(int new_state) {
  if (state == new_state) return false;
  state = new_state;
  return true;
}

void CMediaInfoData::Reset() {
  duration = 0.0;
  position = 0;
  state = kStopped;
}
