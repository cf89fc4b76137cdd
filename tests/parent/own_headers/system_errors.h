// The project's own header of this name, which the library's must not stand in for.
#define PARENT_OWN_SYSTEM_ERRORS_H 1
