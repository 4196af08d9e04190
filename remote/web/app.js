// The browser panel.
