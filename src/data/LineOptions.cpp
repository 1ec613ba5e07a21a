/*
 * Copies the PzState settings that shape voucher line texts into a LineOptions value, taking Zzws,
 * Fgf, Hzjs and Hzkm through the state's rule-applying accessors.
 */
#include "data/LineOptions.h"

#include "data/PzState.h"

namespace korvada {

LineOptions LineOptions::fromState(PzState &state)
{
    LineOptions o;
    o.Slws = state.Slws;
    o.Djws = state.Djws;
    o.Sfbddjbh = state.Sfbddjbh;
    o.Dyhxlx = state.Dyhxlx;
    o.Mxdm = state.Mxdm;
    o.Dyhsjc = state.Dyhsjc;
    o.Zzws = state.Zzws();
    o.Fgf = state.Fgf();
    o.Hzpz = state.Hzpz;
    // Hzjs() may read the settings store and cache the result, which is why fromState takes a
    // non-const state.
    o.Hzjs = std::max(1, state.Hzjs());
    o.Hzkm = state.Hzkm();
    o.SFKmdm = state.SFKmdm;
    o.JZKmdm = state.JZKmdm;
    o.DyLx = state.DyLx;
    o.Bhlx = state.Bhlx;
    o.Xyzjlx = state.Xyzjlx;
    o.workstation = state.shared().workstationName;
    return o;
}

} // namespace korvada
