// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rehearsal of the session before the page's first start. The browser compiles the
// core's WebAssembly a function at a time, when it is first called, and the code of the
// boot, the service mode and the model's profile is first called after the phone's A0:
// with a phone that answered soon after the start, the first start took about 5 ms longer
// from A0 to "Servicemode ready (MODEL)" than a second one in the same page. The rehearsal
// runs that code once at load, against a phone played in memory that answers at once,
// with no waits and nothing shown.
namespace web {

void RehearseSession();

}  // namespace web
