/*
 * Defines one function with an empty body; calling it does nothing.
 */
namespace oklavo::sim {
void placeholder() {}
}
