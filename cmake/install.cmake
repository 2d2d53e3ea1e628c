# Install rules: filled in with the desktop integration.
