// Fixture of the include-layer check: a file of import.
#pragma once
