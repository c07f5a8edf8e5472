// Why the load on this thread is failing, as its decoders note it.
#pragma once

#include "spectrum/store/sample_store.h"

// Notes the failure and returns -1 for the caller to pass on. The last note before a decoder
// gives -1, or before the last decoder declines, is what the load reports; with no note, a
// file that every decoder declines counts as damaged when it begins like a sound file and as
// having no decoder otherwise.
int NoteStoreLoadFailure(StoreLoadFailure failure);
// The same, with the decoder's own words for it in place of the failure's usual text.
int NoteStoreLoadFailureText(StoreLoadFailure failure, const char* text);
// Keeps what a decoder read otherwise than the file says, for GetLastLoadRemark.
void NoteStoreLoadRemark(const char* text);
