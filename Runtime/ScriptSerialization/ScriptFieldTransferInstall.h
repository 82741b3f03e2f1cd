#pragma once
// Hands the managed-field transfer to the script behaviours, whose transfers carry their
// instance's fields, with each class's compiled field lists kept in its script cache.
void InstallScriptFieldTransfer();
// Takes it back: behaviours transfer only their native fields again.
void UninstallScriptFieldTransfer();
