// The spectral flux that aubio's onset detection calls "specflux": how far the magnitudes of a
// spectrum rose, bin by bin, since the spectrum before; what the beat tracker follows and the
// finder's onset strength.
#pragma once

// The sum of the rises from `previous` to `magnitudes` over `bins` bins (in another order than
// bin by bin); `previous` then holds `magnitudes`.
float SumSpectralRises(const float* magnitudes, float* previous, int bins);
