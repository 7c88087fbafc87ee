// TAMROD_API: what a platform library lets others call. The libraries are
// built with hidden symbols; the win16/*.h interface is exported wholesale
// (a visibility push around each header's declarations), and inside the
// platform a class or function that a layer above, a tool or a test of the
// platform's own calls is marked with this. Nothing else leaves a library.
#pragma once

#define TAMROD_API __attribute__((visibility("default")))
