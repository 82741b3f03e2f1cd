#pragma once
// Native bodies of the internal calls of Canvas, CanvasGroup, CanvasRenderer, RectTransform and
// RectTransformUtility: each converts its managed arguments and calls the canvas module.

// Keeps the unit whose static bodies supply these internal calls in the program and adds the
// canvas classes (CanvasRenderer, CanvasGroup, RectTransform, Canvas, in that order) to the
// class registrations; call once before the class system starts.
void RegisterCanvasBindings();
