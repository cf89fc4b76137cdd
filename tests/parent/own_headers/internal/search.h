// The project's own header of this name, which the library's must not stand in for.
#define PARENT_OWN_INTERNAL_SEARCH_H 1
